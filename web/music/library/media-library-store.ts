import { useTimeoutFn } from '@vueuse/core';
import { defineStore } from 'pinia';
import { computed, reactive, ref, shallowRef } from 'vue';
import type { AskConfirm } from '../../core/console-keys';
import type { HostApi } from '../../core/host/host-api';
import type { MediaRepository } from '../../core/media/media-repository';
import type { MediaFolder, MediaItem } from '../../core/media/media-types';
import { MEDIA_SCHEME } from '../../core/media/media-url';
import { UNKNOWN_MIME, mimeFromExtension } from '../../core/media/mime';
import {
  GRID_ROW_HEIGHT,
  LIST_ROW_HEIGHT,
  clickSelection,
  deleteOneQuestion,
  deleteSelectionQuestion,
  dragData,
  dropIds,
  folderPath,
  folderTrail,
  importedNotice,
  listFiles,
  titleFromName,
  virtualWindow,
  type ClickModifiers,
  type LibraryView,
  type SortDir,
  type SortKey,
} from './library-view';
import { thumbKey, type ThumbnailService } from './thumbnails';

export const NOTICE_MS = 2500;

/** What the library reaches outside itself; the console hands in its own, tests hand in fakes. */
export interface LibraryPorts {
  repo: MediaRepository;
  host: Pick<HostApi, 'pickMediaFiles' | 'importMedia'>;
  desktopHost: boolean;
  askConfirm: AskConfirm;
  thumbnails: ThumbnailService;
  resolveUrl(path: string): Promise<string>;
  /** Drops the page's cached object address of a media-store key. */
  releaseKey(key: string): void;
  onChange(): void;
  use(item: MediaItem): void;
}

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

// Only these may be stored in the page's own origin as library media.
const MEDIA_TYPE = /^(image|video|audio)\//;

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

  const openFolderId = ref<string | null>(null);
  const history = ref<(string | null)[]>([null]);
  const view = ref<LibraryView>('list');
  const sortKey = ref<SortKey>('title');
  const sortDir = ref<SortDir>('asc');
  const search = ref('');

  const selected = shallowRef<Set<string>>(new Set());
  const anchor = ref<string | null>(null);

  const creatingFolder = ref(false);
  const newFolderName = ref('');
  const renaming = ref<{ id: string; name: string; folder: boolean } | null>(null);
  const dragOverLibrary = ref(false);
  const dragOverRoot = ref(false);
  const draggedId = ref<string | null>(null);

  const previewItem = shallowRef<MediaItem | null>(null);
  const previewUrl = ref<string | null>(null);
  const videoHint = ref<string | null>(null);

  const thumbUrls = reactive(new Map<string, string>());
  const thumbFailed = new Set<string>();
  const thumbAsked = new Set<string>();
  const previewUrls = new Map<string, string>();

  const notice = ref<string | null>(null);
  const noticeTimer = useTimeoutFn(() => (notice.value = null), NOTICE_MS, { immediate: false });

  const scrollTop = ref(0);
  const viewport = ref(600);
  const columns = ref(4);
  const fileOffset = ref(0);

  function say(text: string): void {
    notice.value = text;
    noticeTimer.stop();
    noticeTimer.start();
  }

  const searching = computed(() => search.value.trim() !== '');
  const listed = computed(() =>
    listFiles(media.value, { folderId: openFolderId.value, search: search.value, sortKey: sortKey.value, sortDir: sortDir.value }),
  );
  const listedFolders = computed(() => (searching.value ? [] : folders.value.filter((folder) => folder.parentId === openFolderId.value)));
  const breadcrumb = computed(() => (openFolderId.value === null ? [] : (folderTrail(folders.value, openFolderId.value) ?? [])));
  const folderChoices = computed(() => folders.value.map((folder) => ({ id: folder.id, label: folderPath(folders.value, folder.id) })));

  const rowHeight = computed(() => (view.value === 'grid' ? GRID_ROW_HEIGHT : LIST_ROW_HEIGHT));
  const perRow = computed(() => (view.value === 'grid' ? Math.max(1, columns.value) : 1));
  const virtual = computed(() =>
    virtualWindow({
      rows: Math.ceil(listed.value.length / perRow.value),
      rowHeight: rowHeight.value,
      scrollTop: scrollTop.value,
      fileOffset: fileOffset.value,
      viewport: viewport.value,
    }),
  );
  const drawn = computed(() => listed.value.slice(virtual.value.start * perRow.value, virtual.value.end * perRow.value));

  const selectedCount = computed(() => selected.value.size);
  const allState = computed<'none' | 'some' | 'all'>(() => {
    const count = listed.value.filter((item) => selected.value.has(item.id)).length;
    if (count === 0) return 'none';
    return count === listed.value.length ? 'all' : 'some';
  });

  function clearSelection(): void {
    selected.value = new Set();
    anchor.value = null;
  }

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
    previewItem.value = null;
    previewUrl.value = null;
    ports = null;
  }

  function toTop(): void {
    scrollTop.value = 0;
  }

  function openFolder(id: string | null): void {
    if (id === openFolderId.value) return;
    openFolderId.value = id;
    history.value = [...history.value, id];
    clearSelection();
    toTop();
  }

  function goBack(): void {
    if (history.value.length <= 1) return;
    const rest = history.value.slice(0, -1);
    history.value = rest;
    openFolderId.value = rest[rest.length - 1] ?? null;
    clearSelection();
    toTop();
  }

  function setSearch(text: string): void {
    search.value = text;
    clearSelection();
    toTop();
  }

  function setSort(key: SortKey): void {
    if (sortKey.value === key) sortDir.value = sortDir.value === 'asc' ? 'desc' : 'asc';
    else {
      sortKey.value = key;
      sortDir.value = 'asc';
    }
    toTop();
  }

  function setView(next: LibraryView): void {
    view.value = next;
    toTop();
  }

  function clickFile(id: string, keys: ClickModifiers): void {
    const next = clickSelection(
      listed.value.map((item) => item.id),
      { selected: selected.value, anchor: anchor.value },
      id,
      keys,
    );
    selected.value = next.selected;
    anchor.value = next.anchor;
    const item = media.value.find((entry) => entry.id === id);
    if (item) requestThumb(item);
  }

  function toggleFile(id: string): void {
    const next = new Set(selected.value);
    if (next.has(id)) next.delete(id);
    else next.add(id);
    selected.value = next;
  }

  function selectAll(on: boolean): void {
    if (on) selected.value = new Set(listed.value.map((item) => item.id));
    else clearSelection();
  }

  function startFolder(): void {
    creatingFolder.value = true;
    newFolderName.value = '';
  }

  async function createFolder(): Promise<void> {
    const name = newFolderName.value.trim();
    if (!name) return;
    creatingFolder.value = false;
    newFolderName.value = '';
    await need().repo.createFolder(name, openFolderId.value);
    say('Папка создана');
    await reload();
  }

  function startRename(id: string, name: string, folder: boolean): void {
    renaming.value = { id, name, folder };
  }

  async function commitRename(): Promise<void> {
    const entry = renaming.value;
    if (!entry) return;
    renaming.value = null;
    if (entry.folder) {
      await need().repo.renameFolder(entry.id, entry.name);
      await reload();
    } else {
      await need().repo.renameMedia(entry.id, entry.name);
      await reload();
      changed();
    }
  }

  function dragStart(id: string): string {
    draggedId.value = id;
    return dragData(id, selected.value);
  }

  async function moveFiles(ids: readonly string[], folderId: string | null): Promise<void> {
    const known = new Set(media.value.map((item) => item.id));
    const moving = [...new Set(ids)].filter((id) => known.has(id));
    if (moving.length === 0) return;
    for (const id of moving) await need().repo.moveMedia(id, folderId);
    clearSelection();
    await reload();
    changed();
    say(`Перемещено файлов: ${moving.length}`);
  }

  function dropOn(folderId: string | null, text: string | null): Promise<void> {
    const data = text ?? draggedId.value ?? '';
    draggedId.value = null;
    dragOverRoot.value = false;
    return moveFiles(dropIds(data), folderId);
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
    await need().thumbnails.deleteThumb(item).catch(() => {});
  }

  async function deleteFile(item: MediaItem): Promise<void> {
    if (!(await need().askConfirm(deleteOneQuestion({ item }), { okLabel: 'Удалить', danger: true }))) return;
    await removeItem(item);
    await reload();
    changed();
    say('Файл удалён');
  }

  async function deleteSelection(): Promise<void> {
    const chosen = listed.value.filter((item) => selected.value.has(item.id));
    const others = media.value.filter((item) => selected.value.has(item.id) && !chosen.includes(item));
    const doomed = [...chosen, ...others];
    if (doomed.length === 0) return;
    const question = deleteSelectionQuestion(doomed.map((item) => item.title));
    if (!(await need().askConfirm(question, { okLabel: 'Удалить', danger: true }))) return;
    for (const item of doomed) await removeItem(item);
    clearSelection();
    await reload();
    changed();
    say(`Удалено файлов: ${doomed.length}`);
  }

  async function finishImport(imported: number, skipped: number): Promise<void> {
    const text = importedNotice(imported, skipped);
    if (text) say(text);
    if (imported === 0) return;
    await reload();
    changed();
  }

  async function importFromHost(): Promise<void> {
    const { host, repo } = need();
    importing.value = true;
    try {
      const paths = await host.pickMediaFiles();
      if (!paths || paths.length === 0) return;
      let imported = 0;
      for (const path of paths) {
        try {
          const copy = await host.importMedia(path);
          await repo.importFile(copy, { title: titleFromName(path), folderId: openFolderId.value });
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

  async function importFiles(files: readonly File[]): Promise<void> {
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
        await need().repo.importFile(file.name, { title: titleFromName(file.name), folderId: openFolderId.value, blob });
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

  function thumbBroken(item: MediaItem): void {
    thumbUrls.delete(item.id);
    if (thumbFailed.has(item.id)) return;
    thumbFailed.add(item.id);
    need().releaseKey(thumbKey(item));
    thumbAsked.delete(item.id);
    requestThumb(item);
  }

  async function openPreview(item: MediaItem): Promise<void> {
    previewItem.value = item;
    videoHint.value = null;
    previewUrl.value = previewUrls.get(item.id) ?? null;
    let url: string;
    try {
      url = await need().resolveUrl(item.path);
    } catch {
      return;
    }
    previewUrls.set(item.id, url);
    if (previewItem.value === item) previewUrl.value = url;
  }

  function closePreview(): void {
    const item = previewItem.value;
    previewItem.value = null;
    previewUrl.value = null;
    videoHint.value = null;
    if (!item) return;
    previewUrls.delete(item.id);
    if (item.path.startsWith(MEDIA_SCHEME)) need().releaseKey(item.path.slice(MEDIA_SCHEME.length));
  }

  function useItem(item: MediaItem): void {
    closePreview();
    need().use(item);
  }

  /** The library's keys; answers whether the key was taken. */
  function onKey(key: string, inField: boolean): boolean {
    if (key === 'Escape') {
      if (previewItem.value) closePreview();
      else if (creatingFolder.value) creatingFolder.value = false;
      else if (renaming.value) renaming.value = null;
      else clearSelection();
      return true;
    }
    if (inField || previewItem.value || selected.value.size === 0) return false;
    if (key === 'Delete' || key === 'Backspace') {
      void guarded(deleteSelection)();
      return true;
    }
    if (key === 'Enter' && selected.value.size === 1) {
      const item = media.value.find((entry) => selected.value.has(entry.id));
      if (item) void openPreview(item);
      return true;
    }
    return false;
  }

  // The operation stops where the repository failed and nothing is reloaded; the operator reads why.
  const guarded =
    <A extends unknown[]>(work: (...args: A) => Promise<void>) =>
    async (...args: A): Promise<void> => {
      try {
        await work(...args);
      } catch (error) {
        say(messageOf(error));
      }
    };

  return {
    folders,
    media,
    busy,
    openFolderId,
    history,
    view,
    sortKey,
    sortDir,
    search,
    searching,
    selected,
    anchor,
    creatingFolder,
    newFolderName,
    renaming,
    dragOverLibrary,
    dragOverRoot,
    draggedId,
    previewItem,
    previewUrl,
    videoHint,
    thumbUrls,
    notice,
    scrollTop,
    viewport,
    columns,
    fileOffset,
    listed,
    listedFolders,
    breadcrumb,
    folderChoices,
    virtual,
    drawn,
    perRow,
    selectedCount,
    allState,
    say,
    attach,
    detach,
    reload,
    openFolder,
    goBack,
    setSearch,
    setSort,
    setView,
    clickFile,
    toggleFile,
    selectAll,
    clearSelection,
    startFolder,
    createFolder: guarded(createFolder),
    startRename,
    commitRename: guarded(commitRename),
    dragStart,
    moveFiles: guarded(moveFiles),
    dropOn: guarded(dropOn),
    deleteFolder: guarded(deleteFolder),
    deleteFile: guarded(deleteFile),
    deleteSelection: guarded(deleteSelection),
    importFromHost,
    importFiles: guarded(importFiles),
    requestThumb,
    thumbBroken,
    openPreview,
    closePreview,
    useItem,
    onKey,
  };
});
