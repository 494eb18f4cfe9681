import type { MediaFolder, MediaItem, MediaMeta, MediaStorePort } from './media-port';
import { demoFolders, demoMedia } from './demo-content';
import { isAbsolutePath, MEDIA_SCHEME } from './paths';
import type { ImportOptions, MediaRepository } from './types';

export const MEDIA_LIST_UNREADABLE = 'Не удалось прочитать сохранённую медиатеку — изменение не сохранено';

const NUMBERED_ID = /^(?:media|folder)-(\d+)$/;

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/**
 * The media library of one page. A failed read of the stored list is not taken for "nothing
 * stored": until a read succeeds no change is made, so the demo content is never written over
 * the operator's real library.
 */
export function createMediaRepository(store: MediaStorePort, now: () => Date = () => new Date()): MediaRepository {
  let items: MediaItem[] = demoMedia();
  let folders: MediaFolder[] = demoFolders();
  let counter = 1;
  let readFailed = false;
  let writes: Promise<void> = Promise.resolve();

  function adopt(meta: MediaMeta | null): void {
    readFailed = false;
    if (!meta) return;
    if (meta.media.length > 0) items = meta.media.map((item) => ({ ...item }));
    if (meta.folders.length > 0) folders = meta.folders.map((folder) => ({ ...folder }));
    for (const { id } of [...meta.media, ...meta.folders]) {
      const match = NUMBERED_ID.exec(id);
      if (match) counter = Math.max(counter, Number(match[1]) + 1);
    }
  }

  async function read(): Promise<void> {
    try {
      adopt(await store.readMeta());
    } catch {
      readFailed = true;
    }
  }

  const restored = read();

  async function ready(): Promise<void> {
    await restored;
  }

  /** Every change waits for this: the stored list must be known before anything is written over it. */
  async function writable(): Promise<void> {
    await restored;
    if (!readFailed) return;
    await read();
    if (readFailed) throw new Error(MEDIA_LIST_UNREADABLE);
  }

  /** Writes go out in change order, so an older list never lands after a newer one. */
  function persist(): void {
    const meta: MediaMeta = {
      media: items.map((item) => ({ ...item })),
      folders: folders.map((folder) => ({ ...folder })),
    };
    writes = writes.then(() => store.writeMeta(meta)).catch(() => {});
  }

  function findItem(id: string): MediaItem | undefined {
    return items.find((item) => item.id === id);
  }

  function findFolder(id: string): MediaFolder | undefined {
    return folders.find((folder) => folder.id === id);
  }

  return {
    async listMedia() {
      await ready();
      return items.map((item) => ({ ...item }));
    },
    async getMedia(id) {
      await ready();
      const item = findItem(id);
      return item ? { ...item } : undefined;
    },
    async importFile(path: string, options: ImportOptions = {}) {
      await writable();
      const name = path.slice(path.lastIndexOf('/') + 1);
      const blob = options.blob;
      const mime = blob?.type || store.mimeFromExtension(path);
      const id = `media-${counter}`;
      counter += 1;
      if (blob) {
        try {
          await store.saveBlob(id, blob);
        } catch (error) {
          throw new Error(`Не удалось импортировать «${name}»: ${errorText(error)}`);
        }
      }
      const item: MediaItem = {
        id,
        title: options.title ?? name,
        path: blob ? MEDIA_SCHEME + id : isAbsolutePath(path) ? path : name,
        kind: store.mediaKindFromMime(mime),
        mime,
        sizeBytes: blob?.size ?? 0,
        folderId: options.folderId ?? null,
        importedAt: now().toISOString(),
      };
      items.push(item);
      persist();
      return { ...item };
    },
    async deleteMedia(id) {
      await writable();
      if (!findItem(id)) return;
      items = items.filter((item) => item.id !== id);
      persist();
      void store.deleteBlob(id).catch(() => {});
    },
    async renameMedia(id, title) {
      await writable();
      const item = findItem(id);
      if (!item || !title) return;
      item.title = title;
      persist();
    },
    async moveMedia(id, folderId) {
      await writable();
      const item = findItem(id);
      if (!item) return;
      item.folderId = folderId;
      persist();
    },
    async listFolders() {
      await ready();
      return folders.map((folder) => ({ ...folder }));
    },
    async createFolder(name, parentId = null) {
      await writable();
      const folder: MediaFolder = { id: `folder-${counter}`, name: name || 'Новая папка', parentId: parentId ?? null };
      counter += 1;
      folders.push(folder);
      persist();
      return { ...folder };
    },
    async renameFolder(id, name) {
      await writable();
      const folder = findFolder(id);
      if (!folder || !name) return;
      folder.name = name;
      persist();
    },
    async deleteFolder(id) {
      await writable();
      if (!findFolder(id)) return;
      folders = folders.filter((folder) => folder.id !== id);
      for (const item of items) if (item.folderId === id) item.folderId = null;
      for (const folder of folders) if (folder.parentId === id) folder.parentId = null;
      persist();
    },
  };
}
