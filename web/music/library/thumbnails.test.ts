import { describe, expect, it } from 'vitest';
import {
  createThumbnailService,
  encodeThumbnail,
  fnv1a36,
  thumbKey,
  thumbSize,
  type ThumbnailPorts,
} from './thumbnails';

describe('thumbnail keys', () => {
  it('hashes with 32-bit FNV-1a over UTF-16 units', () => {
    expect(fnv1a36('')).toBe((2166136261).toString(36));
    expect(fnv1a36('a')).toBe((0xe40c292c).toString(36));
    expect(fnv1a36('foobar')).toBe((0xbf9cf968).toString(36));
  });

  it.each([
    [{ path: 'media://media-7', sizeBytes: 10 }, 'thumb-media-7'],
    [
      { path: '/data/media/a.png', sizeBytes: 0 },
      `thumb-${fnv1a36('/data/media/a.png')}${fnv1a36('/data/media/a.png#0')}`,
    ],
    [
      { path: '/data/media/a.png', sizeBytes: 512 },
      `thumb-${fnv1a36('/data/media/a.png')}${fnv1a36('/data/media/a.png#512')}`,
    ],
  ])('%o is %s', (item, key) => {
    expect(thumbKey(item)).toBe(key);
  });
});

describe('thumbnail sizes', () => {
  it.each([
    [4000, 3000, 160, 120],
    [100, 40, 100, 40],
    [3000, 10, 160, 1],
    [10, 3000, 1, 160],
    [160, 160, 160, 160],
    [0, 0, 1, 1],
  ])('%i×%i gives %i×%i', (w, h, width, height) => {
    expect(thumbSize(w, h)).toEqual({ width, height });
  });
});

describe('thumbnail encoding', () => {
  const png = 'image/png';
  // What an encoder answers for each asked type; a type it lacks comes back as PNG, as browsers do.
  it.each<[string, Record<string, string | null>, string | null, string[]]>([
    ['an encoder with WebP', { 'image/webp': 'image/webp' }, 'image/webp', ['image/webp']],
    [
      'an encoder that answers PNG for WebP',
      { 'image/webp': png, 'image/jpeg': 'image/jpeg' },
      'image/jpeg',
      ['image/webp', 'image/jpeg'],
    ],
    [
      'an encoder that fails WebP',
      { 'image/webp': null, 'image/jpeg': 'image/jpeg' },
      'image/jpeg',
      ['image/webp', 'image/jpeg'],
    ],
    ['an encoder of PNG alone', { 'image/webp': png, 'image/jpeg': png }, png, ['image/webp', 'image/jpeg']],
    ['an encoder that makes nothing', { 'image/webp': null, 'image/jpeg': null }, null, ['image/webp', 'image/jpeg']],
  ])('%s gives %s', async (_, answers, type, asked) => {
    const calls: Array<[string, number]> = [];
    const blob = await encodeThumbnail(async (wanted, quality) => {
      calls.push([wanted, quality]);
      const made = answers[wanted];
      return made ? new Blob(['x'], { type: made }) : null;
    });
    expect(blob?.type ?? null).toBe(type);
    expect(calls).toEqual(asked.map((wanted) => [wanted, 0.72]));
  });
});

interface Harness {
  ports: ThumbnailPorts;
  stored: Map<string, Blob>;
  started: string[];
  timers: (() => void)[];
  delays: number[];
  finish: Map<string, (blob: Blob | undefined) => void>;
}

function harness(over: Partial<ThumbnailPorts> = {}): Harness {
  const stored = new Map<string, Blob>();
  const started: string[] = [];
  const timers: (() => void)[] = [];
  const delays: number[] = [];
  const finish = new Map<string, (blob: Blob | undefined) => void>();
  const ports: ThumbnailPorts = {
    store: {
      loadBlob: async (key) => stored.get(key),
      saveBlob: async (key, blob) => void stored.set(key, blob),
      deleteBlob: async (key) => void stored.delete(key),
      objectUrl: async (key) => (stored.has(key) ? `blob:${key}` : undefined),
    },
    desktopHost: true,
    playableUrl: async (path) => `http://files${path}`,
    images: {
      check: async (path) =>
        path.includes('huge')
          ? { state: 'refused', message: 'слишком большое' }
          : { state: path.includes('gone') ? 'unavailable' : 'drawable' },
    },
    readHostFile: async (path) => new Blob([path]),
    makeThumbnail: (blob, signal) =>
      blob.text().then(
        (name) =>
          new Promise<Blob | undefined>((resolve) => {
            started.push(name);
            finish.set(name, resolve);
            signal.addEventListener('abort', () => resolve(undefined));
          }),
      ),
    setTimer: (run, ms) => {
      timers.push(run);
      delays.push(ms);
    },
    clearTimer: () => {},
    ...over,
  };
  return { ports, stored, started, timers, delays, finish };
}

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));
const item = (path: string) => ({ path, sizeBytes: 0 });

describe('the thumbnail job chain', () => {
  it('runs one job at a time in the order asked and shares a waiting job', async () => {
    const h = harness();
    const service = createThumbnailService(h.ports);
    const first = service.thumbnailUrl(item('/a.png'));
    const second = service.thumbnailUrl(item('/b.png'));
    expect(service.thumbnailUrl(item('/b.png'))).toBe(second);
    await tick();
    expect(h.started).toEqual(['/a.png']);
    h.finish.get('/a.png')!(new Blob(['A']));
    expect(await first).toBe(`blob:${thumbKey(item('/a.png'))}`);
    await tick();
    expect(h.started).toEqual(['/a.png', '/b.png']);
    h.finish.get('/b.png')!(new Blob(['B']));
    await second;
    expect(h.stored.size).toBe(2);
  });

  it('serves a stored thumbnail without decoding again', async () => {
    const h = harness();
    h.stored.set(thumbKey(item('/a.png')), new Blob(['old']));
    const service = createThumbnailService(h.ports);
    expect(await service.thumbnailUrl(item('/a.png'))).toBe(`blob:${thumbKey(item('/a.png'))}`);
    expect(h.started).toEqual([]);
  });

  it.each([
    ['a picture that makes no thumbnail', { makeThumbnail: async () => undefined }, 'http://files/a.png'],
    [
      'a decoding failure',
      { makeThumbnail: async () => Promise.reject(new Error('image decode failed')) },
      'http://files/a.png',
    ],
    ['an unreadable host file', { readHostFile: async () => undefined }, 'http://files/a.png'],
    ['the web mode', { desktopHost: false }, 'http://files/a.png'],
  ])('%s answers the playable address and lets the next job run', async (_name, over, url) => {
    const h = harness(over as Partial<ThumbnailPorts>);
    const service = createThumbnailService(h.ports);
    expect(await service.thumbnailUrl(item('/a.png'))).toBe(url);
    expect(await service.thumbnailUrl(item('/a.png'))).toBe(url);
  });

  // The engine would decode the picture whole to draw it even in a tile: the kind icon shows instead.
  it.each([
    ['a picture too large to draw', '/huge.png', []],
    ['a picture whose file cannot be read', '/gone.png', ['/gone.png']],
  ])('%s never stands in for its thumbnail', async (_name, path, decoded) => {
    const h = harness({ makeThumbnail: async (blob) => void h.started.push(await blob.text()) });
    expect(await createThumbnailService(h.ports).thumbnailUrl(item(path))).toBeUndefined();
    expect(h.started).toEqual(decoded);
  });

  it('answers nothing for stored data that is gone', async () => {
    const service = createThumbnailService(harness().ports);
    expect(await service.thumbnailUrl({ path: 'media://media-3', sizeBytes: 9 })).toBeUndefined();
  });

  it('gives up a job that hangs, aborts it, and starts afresh on the next request', async () => {
    const signals: AbortSignal[] = [];
    const h = harness({
      makeThumbnail: (_blob, signal) => {
        signals.push(signal);
        return new Promise(() => {});
      },
    });
    const service = createThumbnailService(h.ports);
    const stuck = service.thumbnailUrl(item('/big.png'));
    const next = service.thumbnailUrl(item('/b.png'));
    await tick();
    expect(h.delays).toEqual([15_000]);
    h.timers[0]!();
    expect(await stuck).toBe('http://files/big.png');
    expect(signals[0]!.aborted).toBe(true);
    await tick();
    expect(signals).toHaveLength(2);
    h.timers[1]!();
    await next;
    const again = service.thumbnailUrl(item('/big.png'));
    expect(again).not.toBe(stuck);
    await tick();
    expect(signals).toHaveLength(3);
  });

  it('deletes the thumbnail under the item key', async () => {
    const h = harness();
    h.stored.set('thumb-media-4', new Blob(['t']));
    await createThumbnailService(h.ports).deleteThumb({ path: 'media://media-4', sizeBytes: 1 });
    expect(h.stored.has('thumb-media-4')).toBe(false);
  });
});
