import { mediaBlobStore, type MediaBlobStore } from './blob-store';
import { demoMediaFolders, demoMediaItems } from './demo-media';
import { blobRange, imageRefusal, readImageHeader } from './image-header';
import { databaseMediaMeta, type MediaMetaRead, type MediaMetaStore } from './media-meta';
import { MEDIA_SCHEME } from './media-url';
import { mediaKindFromMime, mimeFromExtension } from './mime';
import type { MediaFolder, MediaItem, MediaMeta } from './media-types';

export interface ImportOptions {
  blob?: Blob;
  title?: string;
  folderId?: string | null;
  /** A host copy's size as read from disk; the page's own data is measured from its blob. */
  sizeBytes?: number;
}

export interface MediaRepository {
  listMedia(): Promise<MediaItem[]>;
  getMedia(id: string): Promise<MediaItem | undefined>;
  importFile(path: string, options?: ImportOptions): Promise<MediaItem>;
  deleteMedia(id: string): Promise<void>;
  renameMedia(id: string, title: string): Promise<void>;
  moveMedia(id: string, folderId: string | null): Promise<void>;
  listFolders(): Promise<MediaFolder[]>;
  createFolder(name: string, parentId?: string | null): Promise<MediaFolder>;
  renameFolder(id: string, name: string): Promise<void>;
  deleteFolder(id: string): Promise<void>;
}

export interface MediaRepositoryOptions {
  meta?: MediaMetaStore;
  blobs?: Pick<MediaBlobStore, 'saveBlob' | 'deleteBlob'>;
  now?: () => Date;
}

const NOT_SAVED = 'Изменение медиатеки не сохранено';
export const LIST_UNREADABLE = `${NOT_SAVED}: не удалось прочитать сохранённый список`;
export const notSaved = (reason: string) => `${NOT_SAVED}: ${reason}`;

const NEW_FOLDER = 'Новая папка';

function counterAbove(ids: string[], counter: number): number {
  let next = counter;
  for (const id of ids) {
    const match = /^(?:media|folder)-(\d+)$/.exec(id);
    if (match) next = Math.max(next, Number(match[1]) + 1);
  }
  return next;
}

const byteCount = (value: number | undefined): number =>
  value !== undefined && Number.isSafeInteger(value) && value > 0 ? value : 0;

function isAbsolute(path: string): boolean {
  return path.startsWith('/') || /^[A-Za-z]:/.test(path);
}

export function createMediaRepository(options: MediaRepositoryOptions = {}): MediaRepository {
  const meta = options.meta ?? databaseMediaMeta;
  const blobs = options.blobs ?? mediaBlobStore;
  const now = options.now ?? (() => new Date());

  let items = demoMediaItems();
  let folders = demoMediaFolders();
  let counter = 1;
  // Whether the stored list is known (read, or nothing stored); until then nothing is written.
  let known = false;

  function apply(read: MediaMetaRead): void {
    if (read.status === 'failed') return;
    known = true;
    if (read.status === 'none') return;
    const stored: MediaMeta = read.meta;
    if (stored.media.length > 0) items = stored.media;
    if (stored.folders.length > 0) folders = stored.folders;
    counter = counterAbove(
      [...stored.media, ...stored.folders].map((entry) => entry.id),
      counter,
    );
  }

  const readStored = (): Promise<MediaMetaRead> =>
    meta.read().catch((error: unknown) => ({
      status: 'failed',
      error: error instanceof Error ? error : new Error(String(error)),
    }));
  const restored = readStored().then(apply);

  // Changes run one at a time, so each write carries every change before it.
  let queue: Promise<unknown> = restored;
  function change<T>(work: () => Promise<T> | T): Promise<T> {
    const run = queue.then(async () => {
      if (!known) {
        apply(await readStored());
        if (!known) throw new Error(LIST_UNREADABLE);
      }
      const result = await work();
      try {
        await meta.write({
          media: items.map((item) => ({ ...item })),
          folders: folders.map((folder) => ({ ...folder })),
        });
      } catch (error) {
        throw new Error(notSaved(error instanceof Error ? error.message : String(error)));
      }
      return result;
    });
    queue = run.catch(() => {});
    return run;
  }

  const read = async <T>(view: () => T): Promise<T> => {
    await restored;
    return view();
  };

  return {
    listMedia: () => read(() => items.map((item) => ({ ...item }))),
    getMedia: (id) =>
      read(() => {
        const item = items.find((entry) => entry.id === id);
        return item && { ...item };
      }),
    listFolders: () => read(() => folders.map((folder) => ({ ...folder }))),

    async importFile(path, { blob, title, folderId, sizeBytes } = {}) {
      // Data the page stores itself is judged here, as the host judges the files it copies: a
      // picture too large to draw is refused, whatever type its name gives it.
      const refusal = blob ? imageRefusal(await readImageHeader(blobRange(blob))) : null;
      if (refusal !== null) throw new Error(refusal);
      return change(async () => {
        const name = path.slice(path.lastIndexOf('/') + 1);
        const mime = blob?.type || mimeFromExtension(path);
        const id = `media-${counter}`;
        counter += 1;
        // The data first: an item is recorded only once there is something for it to play.
        if (blob) await blobs.saveBlob(id, blob);
        const item: MediaItem = {
          id,
          title: title || name,
          path: blob ? MEDIA_SCHEME + id : isAbsolute(path) ? path : name,
          kind: mediaKindFromMime(mime),
          mime,
          sizeBytes: blob ? blob.size : byteCount(sizeBytes),
          folderId: folderId ?? null,
          importedAt: now().toISOString(),
        };
        items = [...items, item];
        return { ...item };
      });
    },

    async deleteMedia(id) {
      await change(() => {
        items = items.filter((item) => item.id !== id);
      });
      void blobs.deleteBlob(id).catch(() => {});
    },

    renameMedia: (id, title) =>
      change(() => {
        if (title) items = items.map((item) => (item.id === id ? { ...item, title } : item));
      }),

    moveMedia: (id, folderId) =>
      change(() => {
        items = items.map((item) => (item.id === id ? { ...item, folderId } : item));
      }),

    createFolder: (name, parentId = null) =>
      change(() => {
        const folder: MediaFolder = { id: `folder-${counter}`, name: name || NEW_FOLDER, parentId: parentId ?? null };
        counter += 1;
        folders = [...folders, folder];
        return { ...folder };
      }),

    renameFolder: (id, name) =>
      change(() => {
        if (name) folders = folders.map((folder) => (folder.id === id ? { ...folder, name } : folder));
      }),

    deleteFolder: (id) =>
      change(() => {
        if (!folders.some((folder) => folder.id === id)) return;
        folders = folders
          .filter((folder) => folder.id !== id)
          .map((folder) => (folder.parentId === id ? { ...folder, parentId: null } : folder));
        items = items.map((item) => (item.folderId === id ? { ...item, folderId: null } : item));
      }),
  };
}
