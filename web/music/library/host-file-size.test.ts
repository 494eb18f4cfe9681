import { describe, expect, it, vi } from 'vitest';
import { hostFileSize } from './host-file-size';

const host = { fileUrl: (path: string) => `http://127.0.0.1:4100/key/file${path}` };
const answering = (status: number, length: string | null) =>
  vi.fn(async () => new Response(null, { status, headers: length === null ? {} : { 'content-length': length } }));

describe('a host file size', () => {
  it('is asked of the file server with HEAD, so the file itself is not sent', async () => {
    const fetchImpl = answering(200, '5242880');
    expect(await hostFileSize('/data/media/clip.mp4', host, fetchImpl)).toBe(5_242_880);
    expect(fetchImpl).toHaveBeenCalledWith('http://127.0.0.1:4100/key/file/data/media/clip.mp4', {
      method: 'HEAD',
      signal: expect.any(AbortSignal),
    });
  });

  it.each([
    ['an empty file', 200, '0', 0],
    ['a missing file', 404, '9', undefined],
    ['no length', 200, null, undefined],
    ['a length that is not a number', 200, '12abc', undefined],
    ['a negative length', 200, '-5', undefined],
    ['a length past exact numbers', 200, '9'.repeat(16), undefined],
  ])('%s gives %s', async (_what, status, length, size) => {
    expect(await hostFileSize('/data/media/a.png', host, answering(status, length))).toBe(size);
  });

  it('gives none without a file server or when the request fails', async () => {
    expect(await hostFileSize('/data/media/a.png', undefined, answering(200, '1'))).toBeUndefined();
    expect(await hostFileSize('/data/media/a.png', {}, answering(200, '1'))).toBeUndefined();
    const failing = vi.fn(async () => Promise.reject(new TypeError('Load failed')));
    expect(await hostFileSize('/data/media/a.png', host, failing)).toBeUndefined();
  });

  it('gives none when the server does not answer, rather than holding the import', async () => {
    const silent = vi.fn(
      (_url: RequestInfo | URL, init?: RequestInit) =>
        new Promise<Response>((_resolve, reject) =>
          init?.signal?.addEventListener('abort', () => reject(init.signal?.reason)),
        ),
    );
    expect(await hostFileSize('/data/media/a.png', host, silent, 1)).toBeUndefined();
  });
});
