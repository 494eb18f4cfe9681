import { describe, expect, test, vi } from 'vitest';
import { addressRange, mediaRange } from './media-range';

const FILE = Uint8Array.from({ length: 300_000 }, (_, i) => i % 251);

/** A body handed out in chunks, noting how much of it was pulled. */
function streamed(bytes: Uint8Array, pulled: { bytes: number }) {
  let at = 0;
  return new ReadableStream<Uint8Array>({
    pull(controller) {
      if (at >= bytes.length) return controller.close();
      const chunk = bytes.subarray(at, at + 16_384);
      at += chunk.length;
      pulled.bytes += chunk.length;
      controller.enqueue(chunk);
    },
  });
}

/** A server that honours ranges, or one that always sends the whole file. */
function server({ ranges }: { ranges: boolean }) {
  const pulled = { bytes: 0 };
  const fetchImpl = vi.fn(async (_url: RequestInfo | URL, init?: RequestInit) => {
    const range = /^bytes=(\d+)-(\d+)$/.exec(new Headers(init?.headers).get('Range') ?? '');
    if (!ranges || !range) return new Response(streamed(FILE, pulled), { status: 200 });
    const start = Number(range[1]);
    if (start >= FILE.length) return new Response(null, { status: 416 });
    return new Response(streamed(FILE.subarray(start, Number(range[2]) + 1), pulled), { status: 206 });
  });
  return { fetchImpl: fetchImpl as unknown as typeof fetch, pulled };
}

describe('byte ranges of stored media', () => {
  test.each([true, false])(
    'a server that honours ranges (%s) gives the asked bytes and no more than a window',
    async (ranges) => {
      const { fetchImpl, pulled } = server({ ranges });
      const read = addressRange('http://127.0.0.1:9/s/file/a.jpg', fetchImpl);
      expect(await read(100_000, 1000)).toEqual(FILE.subarray(100_000, 101_000));
      // The stream pulls a chunk ahead of what is read; the rest of the file never comes.
      expect(pulled.bytes).toBeLessThanOrEqual((ranges ? 1000 : 101_000) + 2 * 16_384);
      expect(await read(FILE.length - 10, 1000)).toEqual(FILE.subarray(FILE.length - 10));
    },
  );

  test('past the end there is nothing; an answer that fails throws', async () => {
    const { fetchImpl } = server({ ranges: true });
    expect(await addressRange('http://x/a.jpg', fetchImpl)(FILE.length + 5, 10)).toEqual(new Uint8Array(0));
    const missing = vi.fn(async () => new Response(null, { status: 404 })) as unknown as typeof fetch;
    await expect(addressRange('http://x/a.jpg', missing)(0, 10)).rejects.toThrow('HTTP 404');
  });

  test("the page's own data is sliced from the store; data that is gone throws", async () => {
    const store = { loadBlob: vi.fn(async (key: string) => (key === 'media-1' ? new Blob([FILE]) : undefined)) };
    expect(await mediaRange('media://media-1', { desktopHost: false, store })(5, 3)).toEqual(FILE.subarray(5, 8));
    await expect(mediaRange('media://media-2', { desktopHost: false, store })(0, 3)).rejects.toThrow();
  });

  test('a host file is read where the host serves it', async () => {
    const { fetchImpl } = server({ ranges: true });
    const resolve = vi.fn(async (path: string) => `http://127.0.0.1:9/s/file${path}`);
    await mediaRange('/data/media/a.png', { desktopHost: true, resolve, fetchImpl })(0, 4);
    expect(resolve).toHaveBeenCalledWith('/data/media/a.png');
    expect(fetchImpl).toHaveBeenCalledWith('http://127.0.0.1:9/s/file/data/media/a.png', expect.anything());
  });
});
