import { describe, expect, it, vi } from 'vitest';
import { createImageGuard } from '../core/media/image-guard';
import { TOO_LARGE_20000, pngHeader } from '../core/media/testing/picture-headers';
import { createMediaResolver, type MediaResolverDeps } from './media-resolver';

const headers: Record<string, Uint8Array> = {
  '/p/huge.png': pngHeader(20000, 20000),
  '/p/photo.png': pngHeader(64, 48),
};
const images = createImageGuard((path) => async (offset, length) => {
  const bytes = headers[path];
  if (!bytes) throw new Error('HTTP 404');
  return bytes.subarray(offset, offset + length);
});

function resolver(over: Partial<MediaResolverDeps> = {}) {
  const deps: MediaResolverDeps = {
    mediaPaths: () => ({ m1: '/data/media/m1.mp4' }),
    loadMediaList: async () => [
      { id: 'm2', path: 'media://m2' },
      { id: 'm3', path: '' },
    ],
    resolveFromRuntime: async (id) => (id === 'vid-intro' ? 'vid-intro.mp4' : undefined),
    toAddress: async (path) => `addr:${path}`,
    isDesktopHost: false,
    images,
    ...over,
  };
  return createMediaResolver(deps);
}

const settle = () => new Promise((r) => setTimeout(r, 0));

describe('media paths and addresses on the stage', () => {
  it.each([
    ["the operator's path", 'm1', '/data/media/m1.mp4', 'addr:/data/media/m1.mp4'],
    ['the shared media list', 'm2', 'media://m2', 'addr:media://m2'],
    ["the stage's own repositories", 'vid-intro', 'vid-intro.mp4', '/media/vid-intro.mp4'],
    ['nothing at all: the id itself', 'm3', 'm3', '/media/m3'],
  ])('%s', async (_, id, path, address) => {
    const r = resolver();
    expect(r.addressOf(id)).toBeUndefined();
    expect(await r.resolvePath(id)).toBe(path);
    r.addressOf(id);
    await settle();
    expect(r.addressOf(id)).toBe(address);
  });

  it.each([
    ['blob:x', 'blob:x'],
    ['http://127.0.0.1:9/a.mp4', 'http://127.0.0.1:9/a.mp4'],
  ])('%s is used unchanged', async (path, address) => {
    const r = resolver({ mediaPaths: () => ({ m: path }) });
    await r.resolvePath('m');
    expect(r.addressOf('m')).toBe(address);
  });

  it('inside the host a bare name goes through the host too, and a failed database read is passed over', async () => {
    const r = resolver({ isDesktopHost: true, loadMediaList: () => Promise.reject(new Error('IndexedDB недоступен')) });
    expect(await r.resolvePath('vid-intro')).toBe('vid-intro.mp4');
    r.addressOf('vid-intro');
    await settle();
    expect(r.addressOf('vid-intro')).toBe('addr:vid-intro.mp4');
  });

  it('a resolved path is kept: the database is read once', async () => {
    const loadMediaList = vi.fn(async () => [{ id: 'm2', path: 'media://m2' }]);
    const r = resolver({ loadMediaList });
    await r.resolvePath('m2');
    await r.resolvePath('m2');
    expect(loadMediaList).toHaveBeenCalledTimes(1);
  });

  it('a lookup overtaken by a newer one changes nothing when it ends later', async () => {
    let release!: () => void;
    const held = new Promise<void>((r) => (release = r));
    const operator: Record<string, string> = {};
    const r = resolver({
      mediaPaths: () => operator,
      loadMediaList: async () => {
        await held;
        return [];
      },
    });
    const early = r.resolvePath('newvid');
    operator.newvid = 'clip.mp4';
    expect(await r.resolvePath('newvid')).toBe('clip.mp4');
    release();
    expect(await early).toBe('clip.mp4');
    r.addressOf('newvid');
    await settle();
    expect(r.pathOf('newvid')).toBe('clip.mp4');
    expect(r.addressOf('newvid')).toBe('/media/clip.mp4');
  });

  it('a picture gets its address only once its header allows drawing it; never one too large', async () => {
    const r = resolver({ mediaPaths: () => ({ big: '/p/huge.png', photo: '/p/photo.png', gone: '/p/gone.png' }) });
    expect(['big', 'photo', 'gone'].map((id) => r.pictureOf(id))).toEqual([undefined, undefined, undefined]);
    expect(await r.checkPicture('big')).toEqual({ state: 'refused', message: TOO_LARGE_20000 });
    await Promise.all([r.checkPicture('photo'), r.checkPicture('gone')]);
    r.pictureOf('photo');
    await settle();
    expect(['big', 'photo', 'gone'].map((id) => r.pictureOf(id))).toEqual([null, 'addr:/p/photo.png', null]);
  });
});
