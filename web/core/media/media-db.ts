/** The pages' shared media database: both windows run under one origin and open the same one. */
export const MEDIA_DB_NAME = 'tarvelo-media';
export const MEDIA_DB_VERSION = 2;
export const BLOBS_STORE = 'blobs';
export const META_STORE = 'meta';

export const NO_INDEXED_DB = 'IndexedDB недоступен';
const OPEN_FAILED = 'IndexedDB: не удалось открыть БД';

export function indexedDbFactory(): IDBFactory | undefined {
  try {
    return globalThis.indexedDB ?? undefined;
  } catch {
    return undefined;
  }
}

function failure(error: DOMException | null | undefined, fallback: string): Error {
  return error ? new Error(error.message || fallback) : new Error(fallback);
}

export function openMediaDb(factory: IDBFactory | undefined = indexedDbFactory()): Promise<IDBDatabase> {
  if (!factory) return Promise.reject(new Error(NO_INDEXED_DB));
  return new Promise((resolve, reject) => {
    let request: IDBOpenDBRequest;
    try {
      request = factory.open(MEDIA_DB_NAME, MEDIA_DB_VERSION);
    } catch (error) {
      reject(error instanceof Error ? error : new Error(OPEN_FAILED));
      return;
    }
    request.onupgradeneeded = () => {
      const db = request.result;
      for (const name of [BLOBS_STORE, META_STORE]) {
        if (!db.objectStoreNames.contains(name)) db.createObjectStore(name);
      }
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(failure(request.error, OPEN_FAILED));
    request.onblocked = () => reject(new Error(OPEN_FAILED));
  });
}

/**
 * Runs one transaction on one store and closes the database afterwards. A write settles when its
 * transaction completes (the data is then stored); a read settles with the request's result.
 */
export async function inMediaStore<T>(
  store: string,
  mode: IDBTransactionMode,
  work: (objects: IDBObjectStore) => IDBRequest,
  failureText: string,
): Promise<T> {
  const db = await openMediaDb();
  try {
    return await new Promise<T>((resolve, reject) => {
      const transaction = db.transaction(store, mode);
      const request = work(transaction.objectStore(store));
      const fail = () => reject(failure(request.error ?? transaction.error, failureText));
      request.onerror = fail;
      transaction.onabort = fail;
      if (mode === 'readonly') request.onsuccess = () => resolve(request.result as T);
      else transaction.oncomplete = () => resolve(request.result as T);
    });
  } finally {
    db.close();
  }
}
