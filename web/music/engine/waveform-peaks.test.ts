import { describe, expect, it, vi } from 'vitest';
import { track } from './testing/engine-harness';
import {
  createPeakCache,
  PEAK_MAX_BYTES,
  peaksOfSamples,
  readBoundedBody,
  syntheticPeaks,
  type PeakSource,
} from './waveform-peaks';

function source(over: Partial<PeakSource> = {}): PeakSource & { fetch: ReturnType<typeof vi.fn> } {
  const samples = Float32Array.from({ length: 44100 }, (_, i) => Math.sin(i / 10) * (i < 22050 ? 0.2 : 1));
  return {
    resolveUrl: async (path) => `http://127.0.0.1:9${path}`,
    probeSeconds: async () => 1,
    decode: async () => samples,
    ...over,
    fetch: vi.fn(over.fetch ?? (async () => new Response(new Uint8Array(16)))),
  };
}

describe('waveform peaks', () => {
  it('averages every fourth sample of each stretch and scales to the loudest, never below 0.04', () => {
    // Every fourth sample is what counts: the ones between are loud and must not show.
    const samples = new Float32Array(16);
    [0.5, 0.25, 0, -1].forEach((level, bucket) => {
      samples[bucket * 4] = level;
      samples[bucket * 4 + 1] = 0.9;
    });
    expect(peaksOfSamples(samples, 4)).toEqual([0.5, 0.25, 0.04, 1]);
    expect(peaksOfSamples(new Float32Array(8), 4)).toEqual([0.04, 0.04, 0.04, 0.04]);
    // More buckets than samples: the empty ones are silent.
    expect(peaksOfSamples(Float32Array.from([1, 1]), 4)).toEqual([1, 1, 0.04, 0.04]);
  });

  it('the stand-in shape follows the title alone', () => {
    const shape = syntheticPeaks('Вальс', 180);
    expect(shape).toEqual(syntheticPeaks('Вальс', 180));
    expect(shape).not.toEqual(syntheticPeaks('Танго', 180));
    // s = sum of the code units: "A" alone gives 65.
    expect(syntheticPeaks('A', 2)).toEqual(
      [0, 1].map((k) => 0.15 + Math.abs(Math.sin((k + 65) * 0.7) * Math.cos((k + 65) * 0.23)) * 0.75),
    );
    shape.forEach((value) => expect(value).toBeGreaterThanOrEqual(0.15));
  });

  it('a track is computed once: the first bucket count stands, and callers at once share the work', async () => {
    const peaks = source();
    const cache = createPeakCache(peaks);
    const [first, meanwhile] = await Promise.all([cache.getPeaks(track(1), 120), cache.getPeaks(track(1), 60)]);
    expect(first).toHaveLength(120);
    expect(meanwhile).toBe(first);
    expect(await cache.getPeaks(track(1), 180)).toBe(first);
    expect(peaks.fetch).toHaveBeenCalledTimes(1);
    expect(first[0]).toBeLessThan(first[119]);
  });

  it.each<[string, Partial<PeakSource>, Partial<ReturnType<typeof track>>, boolean]>([
    ['an unreadable file', { fetch: async () => Promise.reject(new Error('нет')) }, {}, true],
    ['an answer that is not successful', { fetch: async () => new Response('нет', { status: 404 }) }, {}, true],
    ['a file that does not decode', { decode: () => Promise.reject(new Error('не звук')) }, {}, true],
    ['over 20 minutes by its tags', {}, { duration: 20 * 60 + 1 }, false],
    ['over 20 minutes by its metadata', { probeSeconds: async () => 21 * 60 }, {}, false],
    [
      'over 100 MB by its declared length',
      { fetch: async () => new Response('x', { headers: { 'content-length': String(PEAK_MAX_BYTES + 1) } }) },
      {},
      true,
    ],
    ['over 20 minutes once decoded', { decode: async () => new Float32Array(20 * 60 * 44100 + 1) }, {}, true],
  ])('%s gets the stand-in shape, cached', async (_, over, fields, fetched) => {
    const peaks = source(over);
    const cache = createPeakCache(peaks);
    const shape = await cache.getPeaks(track(1, fields), 50);
    expect(shape).toEqual(syntheticPeaks('Трек 1', 50));
    expect(await cache.getPeaks(track(1, fields), 50)).toBe(shape);
    expect(peaks.fetch).toHaveBeenCalledTimes(fetched ? 1 : 0);
  });

  it.each([
    [1e9, 4096],
    [0, 180],
    [-5, 1],
    [Number.NaN, 180],
    [2.7, 2],
  ])('a bucket count of %s gives %s buckets', async (asked, count) => {
    expect(await createPeakCache(source()).getPeaks(track(1), asked)).toHaveLength(count);
  });

  it('a body is refused as soon as it grows past the bound', async () => {
    let pulled = 0;
    const body = new ReadableStream<Uint8Array>({
      pull(controller) {
        pulled += 1;
        controller.enqueue(new Uint8Array(1024));
      },
    });
    await expect(readBoundedBody(new Response(body), 10 * 1024)).rejects.toThrow();
    expect(pulled).toBeLessThan(20);
    const whole = await readBoundedBody(new Response(new Uint8Array([1, 2, 3])), 3);
    expect([...new Uint8Array(whole)]).toEqual([1, 2, 3]);
  });
});
