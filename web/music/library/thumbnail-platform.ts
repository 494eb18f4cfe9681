import { hostBridge } from '../../core/host/bridge';
import { isDesktopHost } from '../../core/host/host-api';
import { mediaBlobStore } from '../../core/media/blob-store';
import { imageGuard } from '../../core/media/image-guard';
import { blobRange, readImageHeader } from '../../core/media/image-header';
import { resolveMediaUrl } from '../../core/media/media-url';
import { createThumbnailService, encodeThumbnail, thumbSize, type ThumbnailService } from './thumbnails';

/** Larger pictures are not decoded for a thumbnail: the library shows the file itself. */
export const MAX_PICTURE_BYTES = 64 * 1024 * 1024;
/** A small file can still unpack into a huge bitmap; such a picture is not decoded for a thumbnail. */
export const MAX_PICTURE_PIXELS = 64_000_000;

/**
 * A host file's bytes through the loopback file server: the command channel answers whole files as
 * base64, far too heavy for photographs and songs. A failed fetch or a non-OK answer gives none.
 */
export async function fetchHostFile(path: string, maxBytes: number, signal?: AbortSignal): Promise<Blob | undefined> {
  const url = hostBridge()?.fileUrl?.(path);
  if (!url) return undefined;
  try {
    const answer = await fetch(url, { signal });
    const length = Number(answer.headers.get('content-length') ?? '0');
    if (!answer.ok || length > maxBytes) return undefined;
    const blob = await answer.blob();
    return blob.size > maxBytes ? undefined : blob;
  } catch {
    return undefined;
  }
}

function canvasOf(width: number, height: number): OffscreenCanvas | HTMLCanvasElement | null {
  if (typeof OffscreenCanvas === 'function') return new OffscreenCanvas(width, height);
  if (typeof document === 'undefined') return null;
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

function encode(canvas: OffscreenCanvas | HTMLCanvasElement, type: string, quality: number): Promise<Blob | null> {
  if ('convertToBlob' in canvas) return canvas.convertToBlob({ type, quality });
  return new Promise((resolve) => canvas.toBlob(resolve, type, quality));
}

/** Scales a picture down in the page; the temporary address and the image go in every case. */
export async function makeThumbnail(blob: Blob, signal: AbortSignal): Promise<Blob | undefined> {
  if (typeof Image !== 'function') return undefined;
  // Its size is read from its header: decoding it to learn that is what must not happen.
  const header = await readImageHeader(blobRange(blob));
  if (header.kind === 'image' && header.width * header.height > MAX_PICTURE_PIXELS) return undefined;
  const url = URL.createObjectURL(blob);
  const image = new Image();
  const release = () => {
    image.onload = null;
    image.onerror = null;
    image.src = '';
    URL.revokeObjectURL(url);
  };
  signal.addEventListener('abort', release, { once: true });
  try {
    await new Promise<void>((resolve, reject) => {
      image.onload = () => (image.naturalWidth > 0 ? resolve() : reject(new Error('empty image')));
      image.onerror = () => reject(new Error('image decode failed'));
      signal.addEventListener('abort', () => reject(new Error('thumbnail given up')), { once: true });
      image.src = url;
    });
    const { width, height } = thumbSize(image.naturalWidth, image.naturalHeight);
    const canvas = canvasOf(width, height);
    const context = canvas?.getContext('2d') as
      CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D | null | undefined;
    if (!canvas || !context) return undefined;
    context.drawImage(image, 0, 0, width, height);
    const encoded = await encodeThumbnail((type, quality) => encode(canvas, type, quality)).catch(() => null);
    return encoded && encoded.size > 0 ? encoded : undefined;
  } finally {
    signal.removeEventListener('abort', release);
    release();
  }
}

let shared: ThumbnailService | undefined;

/** The page's one thumbnail chain, made on first use. */
export function thumbnailService(): ThumbnailService {
  const desktopHost = isDesktopHost();
  return (shared ??= createThumbnailService({
    store: mediaBlobStore,
    desktopHost,
    playableUrl: (path) => resolveMediaUrl(path, { desktopHost }),
    images: imageGuard(),
    readHostFile: (path, signal) => fetchHostFile(path, MAX_PICTURE_BYTES, signal),
    makeThumbnail,
  }));
}
