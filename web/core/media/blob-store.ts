import { chooseBlobBackend, type BlobBackend } from './blob-backends';

export interface ObjectUrlOptions {
  /**
   * Keeps the address alive while the caller plays it: eviction passes over it, and a release
   * waits until the last `unpin`.
   */
  pin?: boolean;
}

export interface MediaBlobStore {
  saveBlob(key: string, blob: Blob): Promise<void>;
  loadBlob(key: string): Promise<Blob | undefined>;
  deleteBlob(key: string): Promise<void>;
  releaseObjectUrl(key: string): void;
  objectUrl(key: string, options?: ObjectUrlOptions): Promise<string | undefined>;
  unpin(url: string): void;
}

export interface MediaBlobStoreOptions {
  maxBytes?: number;
  maxEntries?: number;
  backend?: () => Promise<BlobBackend>;
  createUrl?: (blob: Blob) => string;
  revokeUrl?: (url: string) => void;
}

interface CacheEntry {
  url: string;
  size: number;
}

export const DEFAULT_MAX_BYTES = 96 * 1024 * 1024;
export const DEFAULT_MAX_ENTRIES = 512;

export function createMediaBlobStore(options: MediaBlobStoreOptions = {}): MediaBlobStore {
  const maxBytes = options.maxBytes ?? DEFAULT_MAX_BYTES;
  const maxEntries = options.maxEntries ?? DEFAULT_MAX_ENTRIES;
  const createUrl = options.createUrl ?? ((blob: Blob) => URL.createObjectURL(blob));
  const revokeUrl = options.revokeUrl ?? ((url: string) => URL.revokeObjectURL(url));
  let backend: Promise<BlobBackend> | undefined;
  const storage = () => (backend ??= (options.backend ?? chooseBlobBackend)());

  // Least recently used first: a Map keeps insertion order, and a use re-inserts the key.
  const cache = new Map<string, CacheEntry>();
  let totalBytes = 0;
  const pins = new Map<string, number>();
  const releasedWhilePinned = new Set<string>();

  function revoke(url: string): void {
    if ((pins.get(url) ?? 0) > 0) releasedWhilePinned.add(url);
    else revokeUrl(url);
  }

  function drop(key: string): CacheEntry | undefined {
    const entry = cache.get(key);
    if (!entry) return undefined;
    cache.delete(key);
    totalBytes -= entry.size;
    return entry;
  }

  function overLimits(): boolean {
    return totalBytes > maxBytes || cache.size > maxEntries;
  }

  function evict(newest: string): void {
    for (const [key, entry] of cache) {
      if (!overLimits()) return;
      if (key === newest || (pins.get(entry.url) ?? 0) > 0) continue;
      drop(key);
      revokeUrl(entry.url);
    }
  }

  function put(key: string, entry: CacheEntry): void {
    // Two requests for one key crossed: the earlier address stays valid for its requester.
    drop(key);
    cache.set(key, entry);
    totalBytes += entry.size;
    evict(key);
  }

  function releaseObjectUrl(key: string): void {
    const entry = drop(key);
    if (entry) revoke(entry.url);
  }

  function pin(url: string): void {
    pins.set(url, (pins.get(url) ?? 0) + 1);
  }

  return {
    async saveBlob(key, blob) {
      await (await storage()).save(key, blob);
    },
    async loadBlob(key) {
      return (await storage()).load(key);
    },
    async deleteBlob(key) {
      await (await storage()).remove(key);
      releaseObjectUrl(key);
    },
    releaseObjectUrl,
    async objectUrl(key, { pin: pinned = false } = {}) {
      const cached = cache.get(key);
      if (cached) {
        cache.delete(key);
        cache.set(key, cached);
        if (pinned) pin(cached.url);
        return cached.url;
      }
      const blob = await (await storage()).load(key);
      if (!blob) return undefined;
      const url = createUrl(blob);
      // Pinned before it enters the cache, so its own arrival cannot evict it.
      if (pinned) pin(url);
      put(key, { url, size: blob.size || 0 });
      return url;
    },
    unpin(url) {
      const count = pins.get(url) ?? 0;
      if (count <= 1) pins.delete(url);
      else pins.set(url, count - 1);
      if (count <= 1 && releasedWhilePinned.delete(url)) revokeUrl(url);
    },
  };
}

/** The page's one store, shared by every view that plays stored media. */
export const mediaBlobStore: MediaBlobStore = createMediaBlobStore();
