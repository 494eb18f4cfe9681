import { describe, expect, it, vi } from 'vitest';
import { hostFileMissing, hostMediaFiles } from './file-head';

const host = { fileUrl: (path: string) => `http://127.0.0.1:4100/key/file${path}` };
const answering = (status: number) => vi.fn(async () => new Response(null, { status }));

describe('whether a host file is gone', () => {
  it.each([
    ['the file server does not find it', answering(404), true],
    ['the file server has it', answering(200), false],
    ['the file server refuses it', answering(403), false],
    ['the request fails', vi.fn(async () => Promise.reject(new TypeError('Load failed'))), false],
  ])('%s: %s', async (_name, fetchImpl, missing) => {
    expect(await hostFileMissing('/data/media/clip.mp4', { host, fetchImpl })).toBe(missing);
    expect(fetchImpl).toHaveBeenCalledWith('http://127.0.0.1:4100/key/file/data/media/clip.mp4', {
      method: 'HEAD',
      signal: expect.any(AbortSignal),
    });
  });

  it('is never said without a file server, nor of what is not a host copy', async () => {
    expect(await hostFileMissing('/data/media/clip.mp4', { host: {}, fetchImpl: answering(404) })).toBe(false);
    const fetchImpl = answering(404);
    vi.stubGlobal('fetch', fetchImpl);
    expect(await hostMediaFiles.missing({ path: 'media://media-3' })).toBe(false);
    expect(await hostMediaFiles.missing({ path: 'vid-intro.mp4' })).toBe(false);
    expect(fetchImpl).not.toHaveBeenCalled();
    vi.unstubAllGlobals();
  });
});
