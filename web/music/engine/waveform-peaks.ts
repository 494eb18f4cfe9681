import { readBodyWithin } from '../../core/bounded-body';
import type { PlayerTrack } from './player-track';

export const DEFAULT_PEAK_BUCKETS = 180;
/** More bars than any waveform draws; a larger count would only cost memory. */
export const MAX_PEAK_BUCKETS = 4096;
/** Past either bound the waveform shows the stand-in shape: decoding would hold the whole file as samples. */
export const PEAK_MAX_BYTES = 100 * 1024 * 1024;
export const PEAK_MAX_SECONDS = 20 * 60;
export const PEAK_SAMPLE_RATE = 44100;
const MIN_PEAK = 0.04;

export interface PeakSource {
  resolveUrl(path: string): Promise<string>;
  fetch(url: string): Promise<Response>;
  /** The file's length in seconds when it can be told without decoding it, else NaN. */
  probeSeconds(url: string): Promise<number>;
  /** The first channel's samples at 44100 Hz. */
  decode(bytes: ArrayBuffer): Promise<Float32Array>;
}

/** A stand-in shape that depends only on the title, so one track always looks the same. */
export function syntheticPeaks(title: string, count: number): number[] {
  let s = 0;
  for (const character of title) s += character.charCodeAt(0);
  return Array.from(
    { length: count },
    (_, k) => 0.15 + Math.abs(Math.sin((k + s) * 0.7) * Math.cos((k + s) * 0.23)) * 0.75,
  );
}

/** Mean loudness of `count` equal stretches, from every fourth sample, scaled to the loudest. */
export function peaksOfSamples(samples: Float32Array, count: number): number[] {
  const step = Math.max(1, Math.floor(samples.length / count));
  const means = Array.from({ length: count }, (_, bucket) => {
    const end = Math.min(samples.length, (bucket + 1) * step);
    let sum = 0;
    let taken = 0;
    for (let i = bucket * step; i < end; i += 4) {
      sum += Math.abs(samples[i]);
      taken += 1;
    }
    return taken === 0 ? 0 : sum / taken;
  });
  const loudest = means.reduce((top, mean) => Math.max(top, mean), 0);
  const scale = loudest > 0 ? 1 / loudest : 0;
  return means.map((mean) => Math.min(1, Math.max(MIN_PEAK, mean * scale)));
}

/** The body whole, refusing it as soon as it is declared or found to run past `maxBytes`. */
export async function readBoundedBody(response: Response, maxBytes: number): Promise<ArrayBuffer> {
  if (!response.ok) throw new Error(`HTTP ${response.status}`);
  return readBodyWithin(response, maxBytes, 'файл слишком большой для волны');
}

const tooLong = (seconds: number | undefined) => typeof seconds === 'number' && seconds > PEAK_MAX_SECONDS;

/**
 * One set of peaks per track id for the page's lifetime, whatever bucket count the first caller
 * asked for; a computation running for an id is shared. A track that cannot be read, or that is
 * too large or too long to decode whole, gets the stand-in shape, cached like a real result.
 */
export function createPeakCache(source: PeakSource) {
  const done = new Map<string, number[]>();
  const running = new Map<string, Promise<number[]>>();

  async function compute(track: PlayerTrack, count: number): Promise<number[]> {
    try {
      const url = await source.resolveUrl(track.path);
      const known = typeof track.duration === 'number' && track.duration > 0;
      if (tooLong(known ? track.duration : await source.probeSeconds(url)))
        throw new Error('трек слишком длинный для волны');
      const bytes = await readBoundedBody(await source.fetch(url), PEAK_MAX_BYTES);
      const samples = await source.decode(bytes);
      if (samples.length > PEAK_MAX_SECONDS * PEAK_SAMPLE_RATE) throw new Error('трек слишком длинный для волны');
      return peaksOfSamples(samples, count);
    } catch {
      return syntheticPeaks(track.title, count);
    }
  }

  return {
    getPeaks(track: PlayerTrack, count = DEFAULT_PEAK_BUCKETS): Promise<number[]> {
      const cached = done.get(track.id);
      if (cached) return Promise.resolve(cached);
      let pending = running.get(track.id);
      if (!pending) {
        pending = compute(
          track,
          Math.min(MAX_PEAK_BUCKETS, Math.max(1, Math.floor(count) || DEFAULT_PEAK_BUCKETS)),
        ).then((peaks) => {
          done.set(track.id, peaks);
          running.delete(track.id);
          return peaks;
        });
        running.set(track.id, pending);
      }
      return pending;
    },
  };
}

/** The browser's own means: fetch, a metadata-only element for the length, an offline context to decode. */
export function browserPeakSource(resolveUrl: (path: string) => Promise<string>): PeakSource {
  return {
    resolveUrl,
    fetch: (url) => fetch(url),
    probeSeconds: (url) =>
      new Promise<number>((resolve) => {
        if (typeof Audio === 'undefined') return resolve(Number.NaN);
        const probe = new Audio();
        const finish = (seconds: number) => {
          clearTimeout(timer);
          probe.removeAttribute('src');
          probe.load();
          resolve(seconds);
        };
        const timer = setTimeout(() => finish(Number.NaN), 5000);
        probe.preload = 'metadata';
        probe.onloadedmetadata = () => finish(probe.duration);
        probe.onerror = () => finish(Number.NaN);
        probe.src = url;
      }),
    async decode(bytes) {
      if (typeof OfflineAudioContext === 'undefined') throw new Error('нет OfflineAudioContext');
      const decoded = await new OfflineAudioContext(1, 1, PEAK_SAMPLE_RATE).decodeAudioData(bytes);
      return decoded.getChannelData(0);
    },
  };
}
