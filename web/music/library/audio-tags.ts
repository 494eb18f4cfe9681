import { parseBlob, type IAudioMetadata } from 'music-metadata';
import { mediaBlobStore } from '../../core/media/blob-store';
import { blobRange, imageRefusal, readImageHeader } from '../../core/media/image-header';
import { MEDIA_SCHEME, resolveMediaUrl } from '../../core/media/media-url';
import type { AudioMeta, TagReader } from '../engine/player-library';
import { repairTagText } from './tag-text';

/** Files larger than this are not read whole for their tags; the file-name title stays. */
export const MAX_AUDIO_BYTES = 256 * 1024 * 1024;

// Pictures are shown in the app's own origin: only plain raster types keep their type.
const COVER_TYPES = new Set(['image/jpeg', 'image/png', 'image/gif', 'image/webp', 'image/bmp']);

export function coverType(format: string | undefined): string {
  const type = (format ?? '').trim().toLowerCase();
  if (type === 'image/jpg') return 'image/jpeg';
  return COVER_TYPES.has(type) ? type : 'image/jpeg';
}

export interface TagReaderPorts {
  parse(blob: Blob): Promise<IAudioMetadata>;
  store: { saveBlob(key: string, blob: Blob): Promise<void> };
  resolveUrl(path: string, desktopHost: boolean): Promise<string>;
  fetch(url: string): Promise<Response>;
}

const trimmed = (value: unknown): string | undefined =>
  typeof value === 'string' && value.trim() ? repairTagText(value.trim()) : undefined;

export function metaFields(parsed: IAudioMetadata): AudioMeta {
  const meta: AudioMeta = {};
  const title = trimmed(parsed.common.title);
  const artist = trimmed(parsed.common.artist);
  const album = trimmed(parsed.common.album);
  if (title) meta.title = title;
  if (artist) meta.artist = artist;
  if (album) meta.album = album;
  const { year } = parsed.common;
  if (typeof year === 'number' && year > 0) meta.year = year;
  const duration = parsed.format.duration;
  if (typeof duration === 'number' && Number.isFinite(duration) && duration !== 0) meta.duration = duration;
  return meta;
}

export function createTagReader(ports: TagReaderPorts): TagReader {
  async function readAudioMeta(blob: Blob, trackId: string): Promise<AudioMeta> {
    let parsed: IAudioMetadata;
    try {
      parsed = await ports.parse(blob);
    } catch {
      return {};
    }
    const meta = metaFields(parsed);
    const picture = parsed.common.picture?.[0];
    if (picture && picture.data.length > 0) {
      const key = `cover-${trackId}`;
      const cover = new Blob([picture.data as Uint8Array<ArrayBuffer>], { type: coverType(picture.format) });
      try {
        // The player draws the cover wherever the track shows: one too large to draw is left out.
        if (imageRefusal(await readImageHeader(blobRange(cover))) !== null) return meta;
        await ports.store.saveBlob(key, cover);
        meta.cover = MEDIA_SCHEME + key;
      } catch {
        // The tags are worth keeping without their picture.
      }
    }
    return meta;
  }

  async function readAudioMetaFromPath(path: string, trackId: string, desktopHost: boolean): Promise<AudioMeta> {
    try {
      const answer = await ports.fetch(await ports.resolveUrl(path, desktopHost));
      if (!answer.ok || Number(answer.headers.get('content-length') ?? '0') > MAX_AUDIO_BYTES) return {};
      return await readAudioMeta(await answer.blob(), trackId);
    } catch {
      return {};
    }
  }

  return { readAudioMeta, readAudioMetaFromPath };
}

/** The page's tag reader; its format parsers load on demand as formats turn up. */
export const tagReader: TagReader = createTagReader({
  parse: (blob) => parseBlob(blob, { duration: true }),
  store: mediaBlobStore,
  resolveUrl: (path, desktopHost) => resolveMediaUrl(path, { desktopHost }),
  fetch: (url) => fetch(url),
});
