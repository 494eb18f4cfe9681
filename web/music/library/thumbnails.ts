import type { ImageGuard } from '../../core/media/image-guard';
import { MEDIA_SCHEME } from '../../core/media/media-url';
import type { MediaItem } from '../../core/media/media-types';

export const THUMB_MAX_SIDE = 160;
export const THUMB_QUALITY = 0.72;
export const THUMB_PREFIX = 'thumb-';
/** A job that has not settled by then is given up, so one bad file cannot hold back the rest. */
export const THUMB_JOB_TIMEOUT_MS = 15_000;

type ThumbItem = Pick<MediaItem, 'path' | 'sizeBytes'>;

/** 32-bit FNV-1a over UTF-16 code units, unsigned, in base 36. */
export function fnv1a36(text: string): string {
  let hash = 2166136261;
  for (let i = 0; i < text.length; i += 1) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, 16777619) >>> 0;
  }
  return (hash >>> 0).toString(36);
}

export function thumbKey(item: ThumbItem): string {
  if (item.path.startsWith(MEDIA_SCHEME)) return THUMB_PREFIX + item.path.slice(MEDIA_SCHEME.length);
  return THUMB_PREFIX + fnv1a36(item.path) + fnv1a36(`${item.path}#${item.sizeBytes || 0}`);
}

export function thumbSize(naturalWidth: number, naturalHeight: number): { width: number; height: number } {
  const w = Math.max(1, naturalWidth);
  const h = Math.max(1, naturalHeight);
  const scale = Math.min(1, THUMB_MAX_SIDE / Math.max(w, h));
  return { width: Math.max(1, Math.round(w * scale)), height: Math.max(1, Math.round(h * scale)) };
}

/** The picture types a thumbnail is stored in, the small one first. */
export const THUMB_TYPES = ['image/webp', 'image/jpeg'] as const;

/**
 * Encodes in the first type the canvas really produced. An encoder without WebP (WebKitGTK's) does
 * not fail but answers PNG, many times the size, so the answer's own type is what counts; JPEG at
 * the same quality keeps such a thumbnail small. When no type comes out, the last answer serves.
 */
export async function encodeThumbnail(
  encode: (type: string, quality: number) => Promise<Blob | null>,
): Promise<Blob | null> {
  let answer: Blob | null = null;
  for (const type of THUMB_TYPES) {
    answer = (await encode(type, THUMB_QUALITY)) ?? answer;
    if (answer?.type === type) return answer;
  }
  return answer;
}

/** Everything a thumbnail job reaches outside itself; the page's real ones are in `thumbnail-platform.ts`. */
export interface ThumbnailPorts {
  store: {
    loadBlob(key: string): Promise<Blob | undefined>;
    saveBlob(key: string, blob: Blob): Promise<void>;
    deleteBlob(key: string): Promise<void>;
    objectUrl(key: string): Promise<string | undefined>;
  };
  desktopHost: boolean;
  /** The item's own playable address. */
  playableUrl(path: string): Promise<string>;
  /** Judges a picture by its header: one too large to draw is never decoded, and never shown in place of a thumbnail. */
  images: Pick<ImageGuard, 'check'>;
  /** The bytes of a host file; undefined when they cannot be read. */
  readHostFile(path: string, signal: AbortSignal): Promise<Blob | undefined>;
  /** Scales a picture down; undefined when the page cannot. */
  makeThumbnail(blob: Blob, signal: AbortSignal): Promise<Blob | undefined>;
  timeoutMs?: number;
  setTimer?: (run: () => void, ms: number) => unknown;
  clearTimer?: (timer: unknown) => void;
}

export interface ThumbnailService {
  thumbnailUrl(item: ThumbItem): Promise<string | undefined>;
  deleteThumb(item: ThumbItem): Promise<void>;
}

export function createThumbnailService(ports: ThumbnailPorts): ThumbnailService {
  const timeoutMs = ports.timeoutMs ?? THUMB_JOB_TIMEOUT_MS;
  const setTimer = ports.setTimer ?? ((run, ms) => setTimeout(run, ms));
  const clearTimer = ports.clearTimer ?? ((timer) => clearTimeout(timer as ReturnType<typeof setTimeout>));
  const pending = new Map<string, Promise<string | undefined>>();
  let chain: Promise<unknown> = Promise.resolve();

  // The picture itself stands in for a thumbnail only where it may be drawn: the engine decodes it
  // whole however small the tile.
  const playable = async (item: ThumbItem) =>
    (await ports.images.check(item.path)).state === 'drawable'
      ? ports.playableUrl(item.path).catch(() => undefined)
      : undefined;

  async function source(item: ThumbItem, signal: AbortSignal): Promise<Blob | undefined> {
    if (item.path.startsWith(MEDIA_SCHEME)) return ports.store.loadBlob(item.path.slice(MEDIA_SCHEME.length));
    if (!ports.desktopHost) return undefined;
    return ports.readHostFile(item.path, signal).catch(() => undefined);
  }

  async function work(item: ThumbItem, key: string, signal: AbortSignal): Promise<string | undefined> {
    const stored = await ports.store.objectUrl(key);
    if (stored) return stored;
    if ((await ports.images.check(item.path)).state === 'refused') return undefined;
    const picture = await source(item, signal);
    if (!picture) return item.path.startsWith(MEDIA_SCHEME) ? undefined : playable(item);
    const thumb = await ports.makeThumbnail(picture, signal);
    if (signal.aborted) throw new Error('thumbnail given up');
    if (!thumb) return playable(item);
    await ports.store.saveBlob(key, thumb);
    return (await ports.store.objectUrl(key)) ?? playable(item);
  }

  function run(item: ThumbItem, key: string): Promise<string | undefined> {
    const controller = new AbortController();
    return new Promise<string | undefined>((resolve) => {
      const timer = setTimer(() => {
        controller.abort();
        resolve(playable(item));
      }, timeoutMs);
      void work(item, key, controller.signal)
        .catch(() => playable(item))
        .then((url) => {
          clearTimer(timer);
          resolve(url);
        });
    });
  }

  return {
    thumbnailUrl(item) {
      const key = thumbKey(item);
      const waiting = pending.get(key);
      if (waiting) return waiting;
      const job = chain.then(() => run(item, key));
      chain = job;
      pending.set(key, job);
      void job.then(() => {
        if (pending.get(key) === job) pending.delete(key);
      });
      return job;
    },
    deleteThumb: (item) => ports.store.deleteBlob(thumbKey(item)),
  };
}
