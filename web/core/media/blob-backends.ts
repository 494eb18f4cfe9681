import { BLOBS_STORE, inMediaStore, openMediaDb } from './media-db';

/** Where media data lives: the shared database, or memory when the page cannot open it. */
export interface BlobBackend {
  save(key: string, blob: Blob): Promise<void>;
  load(key: string): Promise<Blob | undefined>;
  remove(key: string): Promise<void>;
}

export const databaseBlobs: BlobBackend = {
  save: (key, blob) =>
    inMediaStore(BLOBS_STORE, 'readwrite', (store) => store.put(blob, key), 'Не удалось сохранить файл'),
  load: (key) => inMediaStore(BLOBS_STORE, 'readonly', (store) => store.get(key), 'Не удалось прочитать файл'),
  remove: (key) => inMediaStore(BLOBS_STORE, 'readwrite', (store) => store.delete(key), 'Не удалось удалить файл'),
};

/** Lost on reload and not shared with the other window. */
export function memoryBlobs(): BlobBackend {
  const blobs = new Map<string, Blob>();
  return {
    save: async (key, blob) => void blobs.set(key, blob),
    load: async (key) => blobs.get(key),
    remove: async (key) => void blobs.delete(key),
  };
}

/** Decided once per page, at the first operation, and kept for the page's life. */
export async function chooseBlobBackend(): Promise<BlobBackend> {
  try {
    (await openMediaDb()).close();
    return databaseBlobs;
  } catch {
    return memoryBlobs();
  }
}
