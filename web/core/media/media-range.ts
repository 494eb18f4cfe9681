import { mediaBlobStore, type MediaBlobStore } from './blob-store';
import { blobRange, type ByteRange } from './image-header';
import { MEDIA_SCHEME, resolveMediaUrl } from './media-url';

/**
 * At most `length` bytes of an answer's body after the first `skip`; the rest is never fetched.
 * A server that ignores the range sends the whole file from its start, so its head is passed over.
 */
async function bodyPart(answer: Response, skip: number, length: number): Promise<Uint8Array> {
  const reader = answer.body?.getReader();
  if (!reader) return new Uint8Array(0);
  const part = new Uint8Array(length);
  let passed = 0;
  let filled = 0;
  try {
    while (filled < length) {
      const { done, value } = await reader.read();
      if (done) break;
      const from = Math.min(value.length, Math.max(0, skip - passed));
      passed += from;
      const take = Math.min(value.length - from, length - filled);
      part.set(value.subarray(from, from + take), filled);
      filled += take;
    }
  } finally {
    void reader.cancel().catch(() => {});
  }
  return part.subarray(0, filled);
}

/** A byte range of an address, asked for with a Range request; a failed answer throws. */
export function addressRange(address: Promise<string> | string, fetchImpl: typeof fetch = fetch): ByteRange {
  return async (offset, length) => {
    const answer = await fetchImpl(await address, { headers: { Range: `bytes=${offset}-${offset + length - 1}` } });
    // Asked past the end of the file.
    if (answer.status === 416) return new Uint8Array(0);
    if (!answer.ok) throw new Error(`HTTP ${answer.status}`);
    return bodyPart(answer, answer.status === 206 ? 0 : offset, length);
  };
}

export interface MediaRangeOptions {
  desktopHost: boolean;
  store?: Pick<MediaBlobStore, 'loadBlob'>;
  resolve?: (path: string) => Promise<string>;
  fetchImpl?: typeof fetch;
}

const isAddress = (path: string) => /^(blob:|https?:\/\/)/i.test(path);

/**
 * The bytes of a stored path's data, a slice at a time: the page's own data from the media store,
 * anything else from where an element would load it (the host's loopback file server, the demo
 * files, an address). Never more than a slice is read.
 */
export function mediaRange(path: string, options: MediaRangeOptions): ByteRange {
  if (path.startsWith(MEDIA_SCHEME)) {
    const store = options.store ?? mediaBlobStore;
    let blob: Promise<Blob | undefined> | undefined;
    return async (offset, length) => {
      const data = await (blob ??= store.loadBlob(path.slice(MEDIA_SCHEME.length)));
      if (!data) throw new Error('Нет данных файла');
      return blobRange(data)(offset, length);
    };
  }
  const resolve =
    options.resolve ?? ((stored: string) => resolveMediaUrl(stored, { desktopHost: options.desktopHost }));
  return addressRange(isAddress(path) ? path : resolve(path), options.fetchImpl);
}
