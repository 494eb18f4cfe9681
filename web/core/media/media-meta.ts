import { META_STORE, NO_INDEXED_DB, inMediaStore, indexedDbFactory } from './media-db';
import { parseMediaMeta, type MediaMeta } from './media-types';

export const MEDIA_META_KEY = 'media-meta';

/**
 * A read of the stored media list. "failed" is kept apart from "none": a list that could not be
 * read may still be there, and writing over it would lose the operator's library.
 */
export type MediaMetaRead =
  { status: 'stored'; meta: MediaMeta } | { status: 'none' } | { status: 'failed'; error: Error };

export interface MediaMetaStore {
  read(): Promise<MediaMetaRead>;
  /** Rejects when the list was not stored. */
  write(meta: MediaMeta): Promise<void>;
}

export async function readMediaMeta(): Promise<MediaMetaRead> {
  // Without any database nothing can ever have been stored, so there is nothing to lose.
  if (!indexedDbFactory()) return { status: 'none' };
  try {
    const value = await inMediaStore<unknown>(
      META_STORE,
      'readonly',
      (store) => store.get(MEDIA_META_KEY),
      'Не удалось прочитать медиатеку',
    );
    const meta = parseMediaMeta(value);
    return meta ? { status: 'stored', meta } : { status: 'none' };
  } catch (error) {
    return { status: 'failed', error: error instanceof Error ? error : new Error(String(error)) };
  }
}

/** The stored list, or null when there is none or it cannot be read (readers that only show it). */
export async function loadMediaMeta(): Promise<MediaMeta | null> {
  const read = await readMediaMeta();
  return read.status === 'stored' ? read.meta : null;
}

export async function saveMediaMeta(meta: MediaMeta): Promise<void> {
  if (!indexedDbFactory()) throw new Error(NO_INDEXED_DB);
  await inMediaStore(
    META_STORE,
    'readwrite',
    (store) => store.put(meta, MEDIA_META_KEY),
    'Не удалось сохранить медиатеку',
  );
}

export const databaseMediaMeta: MediaMetaStore = { read: readMediaMeta, write: saveMediaMeta };
