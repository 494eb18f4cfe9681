import { useTimeoutFn } from '@vueuse/core';
import { defineStore } from 'pinia';
import { computed, reactive, ref, shallowRef } from 'vue';
import type { AskConfirm } from '../../core/console-keys';
import type { HostApi } from '../../core/host/host-api';
import type { ImageGuard } from '../../core/media/image-guard';
import type { MediaRepository } from '../../core/media/media-repository';
import type { MediaFolder, MediaItem } from '../../core/media/media-types';
import { MEDIA_SCHEME, isBareMediaName } from '../../core/media/media-url';
import { UNKNOWN_MIME, mimeFromExtension } from '../../core/media/mime';
import { deleteOneQuestion, deleteSelectionQuestion, importedNotice, titleFromName } from './library-view';
import { thumbKey, type ThumbnailService } from './thumbnails';

export const NOTICE_MS = 2500;

/** What the library reaches outside itself; the console hands in its own, tests hand in fakes. */
export interface LibraryPorts {
  repo: MediaRepository;
  host: Pick<HostApi, 'pickMediaFiles' | 'importMedia'>;
  desktopHost: boolean;
  askConfirm: AskConfirm;
  thumbnails: ThumbnailService;
  /** Judges a picture by its header before it is drawn. */
  images: Pick<ImageGuard, 'check'>;
  resolveUrl(path: string): Promise<string>;
  /** A host file's size read from disk; none when it cannot be read. */
  fileSize(path: string): Promise<number | undefined>;
  /** Drops the page's cached object address of a media-store key. */
  releaseKey(key: string): void;
  onChange(): void;
  use(item: MediaItem): void;
}

/** A name being edited in place: a folder's or a file's. */
export interface RenameEntry {
  id: string;
  name: string;
  folder: boolean;
}

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

/** A file the host copied into its data folder: neither the page's own data nor a built-in demo. */
const isHostCopy = (item: MediaItem) => !item.path.startsWith(MEDIA_SCHEME) && !isBareMediaName(item.path);

// Only these may be stored in the page's own origin as library media.
const MEDIA_TYPE = /^(image|video|audio)\//;

/**
 * The library's contents over its repository: the folders and files, every change to them with its
 * notice, imports, and the addresses of thumbnails and previews. How the operator looks at it (the
 * open folder, sort, search, selection, scrolling) is the panel's own, in `useLibraryBrowse`.
 */
export const useMediaLibraryStore = defineStore('media-library', () => {
  let ports: LibraryPorts | null = null;
  const need = (): LibraryPorts => {
    if (!ports) throw new Error('Медиатека не подключена');
    return ports;
  };

  const folders = shallowRef<MediaFolder[]>([]);
  const media = shallowRef<MediaItem[]>([]);
  const loading = ref(false);
  const importing = ref(false);
  const busy = computed(() => loading.value || importing.value);

  const thumbUrls = reactive(new Map<string, string>());
  const thumbFailed = new Set<string>();
  const thumbAsked = new Set<string>();
  const previewUrls = new Map<string, string>();
  // Sizes read from disk for host copies recorded without one; the record is left as it is, since
  // its thumbnail is stored under a key made from it.
  const diskSizes = reactive(new Map<string, number>());
  const sizeAsked = new Set<string>();

  const notice = ref<string | null>(null);
  const noticeTimer = useTimeoutFn(() => (notice.value = null), NOTICE_MS, { immediate: false });

  function say(text: string): void {
    notice.value = text;
    noticeTimer.stop();
    noticeTimer.start();
  }

  // The operation stops where the repository failed and nothing is reloaded; the operator reads why.
  // Answers what the work answered, or undefined when it failed.
  const guarded =
    <A extends unknown[], R>(work: (...args: A) => Promise<R>) =>
    async (...args: A): Promise<R | undefined> => {
      try {
        return await work(...args);
      } catch (error) {
        say(messageOf(error));
        return undefined;
      }
    };

  async function reload(): Promise<void> {
    const { repo } = need();
    loading.value = true;
    try {
      const [nextFolders, nextMedia] = await Promise.all([repo.listFolders(), repo.listMedia()]);
      folders.value = nextFolders;
      media.value = nextMedia;
      const ids = new Set(nextMedia.map((item) => item.id));
      for (const id of [...thumbUrls.keys()]) if (!ids.has(id)) thumbUrls.delete(id);
      for (const id of [...previewUrls.keys()]) if (!ids.has(id)) previewUrls.delete(id);
      for (const id of [...thumbAsked]) if (!ids.has(id)) thumbAsked.delete(id);
      for (const id of [...diskSizes.keys()]) if (!ids.has(id)) diskSizes.delete(id);
      for (const id of [...sizeAsked]) if (!ids.has(id)) sizeAsked.delete(id);
    } catch {
      // The lists stay as they were; the next change reloads again.
    } finally {
      loading.value = false;
    }
  }

  function changed(): void {
    need().onChange();
  }

  function attach(next: LibraryPorts): void {
    ports = next;
    void reload();
  }

  function detach(): void {
    noticeTimer.stop();
    notice.value = null;
    thumbUrls.clear();
    thumbAsked.clear();
    previewUrls.clear();
    diskSizes.clear();
    sizeAsked.clear();
    ports = null;
  }

  async function createFolder(name: string, parentId: string | null): Promise<void> {
    await need().repo.createFolder(name, parentId);
    say('Папка создана');
    await reload();
  }

  async function rename(entry: RenameEntry): Promise<void> {
    if (entry.folder) {
      await need().repo.renameFolder(entry.id, entry.name);
      await reload();
    } else {
      await need().repo.renameMedia(entry.id, entry.name);
      await reload();
      changed();
    }
  }

  /** Moves the known files among the ids; answers whether any was moved. */
  async function moveFiles(ids: readonly string[], folderId: string | null): Promise<boolean> {
    const known = new Set(media.value.map((item) => item.id));
    const moving = [...new Set(ids)].filter((id) => known.has(id));
    if (moving.length === 0) return false;
    for (const id of moving) await need().repo.moveMedia(id, folderId);
    await reload();
    changed();
    say(`Перемещено файлов: ${moving.length}`);
    return true;
  }

  async function deleteFolder(folder: MediaFolder): Promise<void> {
    if (!(await need().askConfirm(deleteOneQuestion({ folder }), { okLabel: 'Удалить', danger: true }))) return;
    await need().repo.deleteFolder(folder.id);
    await reload();
    changed();
    say('Папка удалена');
  }

  async function removeItem(item: MediaItem): Promise<void> {
    await need().repo.deleteMedia(item.id);
    await need()
      .thumbnails.deleteThumb(item)
      .catch(() => {});
  }

  async function deleteFile(item: MediaItem): Promise<void> {
    if (!(await need().askConfirm(deleteOneQuestion({ item }), { okLabel: 'Удалить', danger: true }))) return;
    await removeItem(item);
    await reload();
    changed();
    say('Файл удалён');
  }

  /** Deletes the files once the operator agrees; answers whether they were deleted. */
  async function deleteFiles(doomed: readonly MediaItem[]): Promise<boolean> {
    if (doomed.length === 0) return false;
    const question = deleteSelectionQuestion(doomed.map((item) => item.title));
    if (!(await need().askConfirm(question, { okLabel: 'Удалить', danger: true }))) return false;
    for (const item of doomed) await removeItem(item);
    await reload();
    changed();
    say(`Удалено файлов: ${doomed.length}`);
    return true;
  }

  async function finishImport(imported: number, skipped: number): Promise<void> {
    const text = importedNotice(imported, skipped);
    if (text) say(text);
    if (imported === 0) return;
    await reload();
    changed();
  }

  async function importFromHost(folderId: string | null): Promise<void> {
    const { host, repo, fileSize } = need();
    importing.value = true;
    try {
      const paths = await host.pickMediaFiles();
      if (!paths || paths.length === 0) return;
      let imported = 0;
      for (const path of paths) {
        try {
          const copy = await host.importMedia(path);
          const sizeBytes = await fileSize(copy);
          await repo.importFile(copy, { title: titleFromName(path), folderId, sizeBytes });
          imported += 1;
        } catch (error) {
          say(`Не удалось импортировать ${path}: ${messageOf(error)}`);
        }
      }
      await finishImport(imported, 0);
    } catch (error) {
      say(messageOf(error));
    } finally {
      importing.value = false;
    }
  }

  async function importFiles(files: readonly File[], folderId: string | null): Promise<void> {
    let imported = 0;
    let skipped = 0;
    for (const file of files) {
      const type = file.type || mimeFromExtension(file.name);
      if (type === UNKNOWN_MIME || !MEDIA_TYPE.test(type)) {
        skipped += 1;
        continue;
      }
      try {
        const blob = file.type === type ? file : file.slice(0, file.size, type);
        await need().repo.importFile(file.name, { title: titleFromName(file.name), folderId, blob });
        imported += 1;
      } catch (error) {
        say(`Не удалось импортировать ${file.name}: ${messageOf(error)}`);
      }
    }
    await finishImport(imported, skipped);
  }

  function requestThumb(item: MediaItem): void {
    if (item.kind !== 'image' || thumbAsked.has(item.id) || !ports) return;
    thumbAsked.add(item.id);
    const asked = ports;
    void asked.thumbnails.thumbnailUrl(item).then((url) => {
      if (ports === asked && url && thumbAsked.has(item.id)) thumbUrls.set(item.id, url);
    });
  }

  /** Reads from disk the size of a listed host copy that was recorded without one. */
  function requestSize(item: MediaItem): void {
    if (item.sizeBytes > 0 || !isHostCopy(item) || sizeAsked.has(item.id) || !ports) return;
    sizeAsked.add(item.id);
    const asked = ports;
    void asked.fileSize(item.path).then((size) => {
      if (ports === asked && size !== undefined && sizeAsked.has(item.id)) diskSizes.set(item.id, size);
    });
  }

  /** The file's size in bytes: as recorded, else as read from disk, else 0 (unknown). */
  const sizeOf = (item: MediaItem): number => item.sizeBytes || (diskSizes.get(item.id) ?? 0);

  function thumbBroken(item: MediaItem): void {
    thumbUrls.delete(item.id);
    if (thumbFailed.has(item.id)) return;
    thumbFailed.add(item.id);
    need().releaseKey(thumbKey(item));
    thumbAsked.delete(item.id);
    requestThumb(item);
  }

  /** The playable address last resolved for the file, while it is kept. */
  const knownUrl = (item: MediaItem): string | null => previewUrls.get(item.id) ?? null;

  /** Resolves and keeps the file's playable address; null when it cannot be had, or is a picture not to be drawn. */
  async function resolveUrl(item: MediaItem): Promise<string | null> {
    if (item.kind === 'image' && (await need().images.check(item.path)).state !== 'drawable') return null;
    let url: string;
    try {
      url = await need().resolveUrl(item.path);
    } catch {
      return null;
    }
    previewUrls.set(item.id, url);
    return url;
  }

  /** Why a picture is never drawn here; null when it may be, or is no picture. */
  async function pictureRefusal(item: MediaItem): Promise<string | null> {
    if (item.kind !== 'image') return null;
    const verdict = await need().images.check(item.path);
    return verdict.state === 'refused' ? verdict.message : null;
  }

  /** Forgets the file's playable address and lets the page free what it held for it. */
  function releaseUrl(item: MediaItem): void {
    previewUrls.delete(item.id);
    if (item.path.startsWith(MEDIA_SCHEME)) need().releaseKey(item.path.slice(MEDIA_SCHEME.length));
  }

  function use(item: MediaItem): void {
    need().use(item);
  }

  return {
    folders,
    media,
    busy,
    thumbUrls,
    notice,
    say,
    attach,
    detach,
    reload,
    createFolder: guarded(createFolder),
    rename: guarded(rename),
    moveFiles: guarded(moveFiles),
    deleteFolder: guarded(deleteFolder),
    deleteFile: guarded(deleteFile),
    deleteFiles: guarded(deleteFiles),
    importFromHost,
    importFiles: guarded(importFiles),
    requestThumb,
    requestSize,
    sizeOf,
    thumbBroken,
    knownUrl,
    resolveUrl,
    pictureRefusal,
    releaseUrl,
    use,
  };
});
