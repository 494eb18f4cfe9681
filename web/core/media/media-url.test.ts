import { describe, expect, test, vi } from 'vitest';
import { releaseMediaUrl, resolveMediaUrl } from './media-url';

const host = {
  fileUrl: (path: string) => `http://127.0.0.1:4100/s3cret/file${path}`,
  builtinMediaBase: 'http://127.0.0.1:4100/s3cret/builtin',
};

function storeWith(stored: Record<string, string>) {
  return { objectUrl: vi.fn(async (key: string) => stored[key]), unpin: vi.fn() };
}

describe('resolveMediaUrl', () => {
  const store = storeWith({ 'media-1': 'blob:page/1' });

  test.each<[string, boolean, string]>([
    ['media://media-1', false, 'blob:page/1'],
    ['media://media-1', true, 'blob:page/1'],
    ['media://missing', true, 'media://missing'],
    ['vid-intro.mp4', false, '/media/vid-intro.mp4'],
    ['vid-intro.mp4', true, 'http://127.0.0.1:4100/s3cret/builtin/vid-intro.mp4'],
    [
      '/home/op/.local/share/app/media/a.mp4',
      true,
      'http://127.0.0.1:4100/s3cret/file/home/op/.local/share/app/media/a.mp4',
    ],
    ['/home/op/a.mp4', false, 'http://127.0.0.1:4100/s3cret/file/home/op/a.mp4'],
    ['C:\\media\\a.mp4', false, 'http://127.0.0.1:4100/s3cret/fileC:\\media\\a.mp4'],
    // Not bare names: a folder, a backslash, a drive letter or a scheme goes to the file server.
    ['clips/a.mp4', true, 'http://127.0.0.1:4100/s3cret/fileclips/a.mp4'],
    ['dir\\a.mp4', true, 'http://127.0.0.1:4100/s3cret/filedir\\a.mp4'],
    ['D:a.mp4', true, 'http://127.0.0.1:4100/s3cret/fileD:a.mp4'],
    ['https:evil.mp4', true, 'http://127.0.0.1:4100/s3cret/filehttps:evil.mp4'],
  ])('%s with desktopHost %s resolves to %s', async (path, desktopHost, url) => {
    await expect(resolveMediaUrl(path, { desktopHost, store, host })).resolves.toBe(url);
  });

  test('without a bridge a file path stays itself and a demo name keeps its web address', async () => {
    await expect(resolveMediaUrl('/home/op/a.mp4', { desktopHost: true, store, host: {} })).resolves.toBe(
      '/home/op/a.mp4',
    );
    await expect(resolveMediaUrl('aud-bg.mp3', { desktopHost: true, store, host: {} })).resolves.toBe(
      '/media/aud-bg.mp3',
    );
  });

  test('a pinned request asks the store to pin, and its release unpins only object addresses', async () => {
    const pinning = storeWith({ k: 'blob:page/k' });
    const url = await resolveMediaUrl('media://k', { desktopHost: false, pin: true, store: pinning });
    expect(pinning.objectUrl).toHaveBeenCalledWith('k', { pin: true });
    releaseMediaUrl(url, pinning);
    releaseMediaUrl('/media/vid-intro.mp4', pinning);
    expect(pinning.unpin.mock.calls).toEqual([['blob:page/k']]);
  });
});
