import { readFileSync } from 'node:fs';
import { parseBlob, type IAudioMetadata } from 'music-metadata';
import { describe, expect, it, vi } from 'vitest';
import { coverType, createTagReader } from './audio-tags';
import { pngHeader } from '../../core/media/testing/picture-headers';

const fixture = (name: string, type: string) =>
  new Blob([readFileSync(new URL(`./fixtures/${name}`, import.meta.url))], { type });

function reader(
  over: {
    save?: (key: string, blob: Blob) => Promise<void>;
    fetch?: (url: string) => Promise<Response>;
    parse?: (blob: Blob) => Promise<IAudioMetadata>;
  } = {},
) {
  const saved = new Map<string, Blob>();
  const ports = {
    parse: over.parse ?? ((blob: Blob) => parseBlob(blob, { duration: true })),
    store: { saveBlob: vi.fn(over.save ?? (async (key: string, blob: Blob) => void saved.set(key, blob))) },
    resolveUrl: vi.fn(async (path: string) => `http://127.0.0.1:9/files${path}`),
    fetch: vi.fn(over.fetch ?? (async () => new Response('nope', { status: 404 }))),
  };
  return { tags: createTagReader(ports), ports, saved };
}

describe('audio tags from real files', () => {
  it.each([
    {
      name: 'tagged.mp3',
      type: 'audio/mpeg',
      meta: { title: 'Вальс', artist: 'Оркестр', album: 'Вечер', year: 2019, cover: 'media://cover-pt-1' },
      coverType: 'image/jpeg',
    },
    {
      name: 'cover.flac',
      type: 'audio/flac',
      meta: { title: 'Танго', cover: 'media://cover-pt-1' },
      coverType: 'image/png',
    },
    { name: 'blank-tags.mp3', type: 'audio/mpeg', meta: {}, coverType: null },
  ])('$name', async ({ name, type, meta, coverType: stored }) => {
    const { tags, saved } = reader();
    const read = await tags.readAudioMeta(fixture(name, type), 'pt-1');
    const { duration, ...rest } = read;
    expect(rest).toEqual(meta);
    if (stored) {
      expect(duration).toBeGreaterThan(0.9);
      expect(saved.get('cover-pt-1')?.type).toBe(stored);
      expect(saved.get('cover-pt-1')?.size).toBeGreaterThan(0);
    } else {
      expect(duration).toBeUndefined();
      expect(saved.size).toBe(0);
    }
  });

  it('keeps the tags when the cover cannot be saved, and answers nothing for data that is no audio', async () => {
    const { tags } = reader({ save: async () => Promise.reject(new Error('full')) });
    const meta = await tags.readAudioMeta(fixture('tagged.mp3', 'audio/mpeg'), 'pt-2');
    expect(meta.title).toBe('Вальс');
    expect(meta.cover).toBeUndefined();
    expect(await tags.readAudioMeta(new Blob(['<html>hello</html>'], { type: 'audio/mpeg' }), 'pt-3')).toEqual({});
  });

  // The player draws a cover wherever the track shows, decoding it whole.
  it.each([
    ['too large to draw', pngHeader(20000, 20000), undefined],
    ['within the limit', pngHeader(600, 600), 'media://cover-pt-6'],
  ])('an embedded cover %s is kept only when it may be drawn; the tags stay', async (_name, data, cover) => {
    const parsed = { common: { title: 'Вальс', picture: [{ format: 'image/png', data }] }, format: {} };
    const { tags, saved } = reader({ parse: async () => parsed as unknown as IAudioMetadata });
    const meta = await tags.readAudioMeta(new Blob(['x']), 'pt-6');
    expect(meta).toEqual(cover ? { title: 'Вальс', cover } : { title: 'Вальс' });
    expect(saved.has('cover-pt-6')).toBe(cover !== undefined);
  });
});

describe('cover types', () => {
  it.each([
    ['image/png', 'image/png'],
    ['image/jpg', 'image/jpeg'],
    ['IMAGE/GIF', 'image/gif'],
    ['image/webp', 'image/webp'],
    ['image/bmp', 'image/bmp'],
    ['image/svg+xml', 'image/jpeg'],
    ['text/html', 'image/jpeg'],
    [undefined, 'image/jpeg'],
  ])('%s is stored as %s', (format, type) => {
    expect(coverType(format)).toBe(type);
  });
});

describe('tags of a file by its path', () => {
  it.each([
    ['an answer that is not OK', async () => new Response('missing', { status: 404 })],
    ['a failed fetch', async () => Promise.reject(new TypeError('Load failed'))],
    [
      'an answer longer than any song',
      async () => new Response('x', { headers: { 'content-length': String(2 ** 40) } }),
    ],
  ])('%s gives an empty record', async (_name, fetch) => {
    const { tags } = reader({ fetch });
    expect(await tags.readAudioMetaFromPath('/data/media/a.mp3', 'pt-4', true)).toEqual({});
  });

  it('reads the fetched body through the address the path resolves to', async () => {
    const body = readFileSync(new URL('./fixtures/cover.flac', import.meta.url));
    const { tags, ports } = reader({ fetch: async () => new Response(body) });
    expect((await tags.readAudioMetaFromPath('/data/media/b.flac', 'pt-5', true)).title).toBe('Танго');
    expect(ports.resolveUrl).toHaveBeenCalledWith('/data/media/b.flac', true);
    expect(ports.fetch).toHaveBeenCalledWith('http://127.0.0.1:9/files/data/media/b.flac');
  });
});
