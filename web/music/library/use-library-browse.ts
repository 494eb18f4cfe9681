import { storeToRefs } from 'pinia';
import { computed, reactive, ref, shallowRef } from 'vue';
import type { MediaItem } from '../../core/media/media-types';
import {
  GRID_ROW_HEIGHT,
  LIST_ROW_HEIGHT,
  clickSelection,
  dragData,
  dropIds,
  folderPath,
  folderTrail,
  listFiles,
  virtualWindow,
  type ClickModifiers,
  type LibraryView,
  type SortKey,
} from './library-view';
import { useLibraryPlaceStore } from './library-place-store';
import type { RenameEntry, useMediaLibraryStore } from './media-library-store';

type Library = ReturnType<typeof useMediaLibraryStore>;

/**
 * How the operator looks at the library while the panel is shown: the open folder and the way back,
 * the view, sort and search, the selection (these kept in the place store), the edits in place,
 * dragging, the preview and the window of rows drawn. Every change of the contents goes through the
 * library store.
 */
export function useLibraryBrowse(lib: Library) {
  const { openFolderId, history, view, sortKey, sortDir, search, selected, anchor } =
    storeToRefs(useLibraryPlaceStore());

  const creatingFolder = ref(false);
  const newFolderName = ref('');
  const renaming = ref<RenameEntry | null>(null);
  const dragOverLibrary = ref(false);
  const dragOverRoot = ref(false);
  const draggedId = ref<string | null>(null);

  const previewItem = shallowRef<MediaItem | null>(null);
  const previewUrl = ref<string | null>(null);
  const previewHint = ref<string | null>(null);

  const scrollTop = ref(0);
  const viewport = ref(600);
  const columns = ref(4);
  const fileOffset = ref(0);

  const searching = computed(() => search.value.trim() !== '');
  const listed = computed(() =>
    listFiles(lib.media, {
      folderId: openFolderId.value,
      search: search.value,
      sortKey: sortKey.value,
      sortDir: sortDir.value,
    }),
  );
  const listedFolders = computed(() =>
    searching.value ? [] : lib.folders.filter((folder) => folder.parentId === openFolderId.value),
  );
  const breadcrumb = computed(() =>
    openFolderId.value === null ? [] : (folderTrail(lib.folders, openFolderId.value) ?? []),
  );
  const folderChoices = computed(() =>
    lib.folders.map((folder) => ({ id: folder.id, label: folderPath(lib.folders, folder.id) })),
  );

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
  const drawn = computed(() =>
    listed.value.slice(virtual.value.start * perRow.value, virtual.value.end * perRow.value),
  );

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
    const item = lib.media.find((entry) => entry.id === id);
    if (item) lib.requestThumb(item);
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
    await lib.createFolder(name, openFolderId.value);
  }

  function startRename(id: string, name: string, folder: boolean): void {
    renaming.value = { id, name, folder };
  }

  async function commitRename(): Promise<void> {
    const entry = renaming.value;
    if (!entry) return;
    renaming.value = null;
    await lib.rename(entry);
  }

  function dragStart(id: string): string {
    draggedId.value = id;
    return dragData(id, selected.value);
  }

  async function moveFiles(ids: readonly string[], folderId: string | null): Promise<void> {
    if (await lib.moveFiles(ids, folderId)) clearSelection();
  }

  function dropOn(folderId: string | null, text: string | null): Promise<void> {
    const data = text ?? draggedId.value ?? '';
    draggedId.value = null;
    dragOverRoot.value = false;
    return moveFiles(dropIds(data), folderId);
  }

  async function deleteSelection(): Promise<void> {
    const chosen = listed.value.filter((item) => selected.value.has(item.id));
    const others = lib.media.filter((item) => selected.value.has(item.id) && !chosen.includes(item));
    if (await lib.deleteFiles([...chosen, ...others])) clearSelection();
  }

  async function openPreview(item: MediaItem): Promise<void> {
    previewItem.value = item;
    previewHint.value = null;
    previewUrl.value = lib.knownUrl(item);
    const [url, refusal] = await Promise.all([lib.resolveUrl(item), lib.pictureRefusal(item)]);
    if (previewItem.value !== item) return;
    if (url !== null) previewUrl.value = url;
    // A picture too large to draw is not shown: the reason stands in its place.
    if (refusal !== null) previewHint.value = refusal;
  }

  function closePreview(): void {
    const item = previewItem.value;
    previewItem.value = null;
    previewUrl.value = null;
    previewHint.value = null;
    if (item) lib.releaseUrl(item);
  }

  function useItem(item: MediaItem): void {
    closePreview();
    lib.use(item);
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
      void deleteSelection();
      return true;
    }
    if (key === 'Enter' && selected.value.size === 1) {
      const item = lib.media.find((entry) => selected.value.has(entry.id));
      if (item) void openPreview(item);
      return true;
    }
    return false;
  }

  return reactive({
    openFolderId,
    history,
    view,
    sortKey,
    sortDir,
    search,
    searching,
    selected,
    creatingFolder,
    newFolderName,
    renaming,
    dragOverLibrary,
    dragOverRoot,
    previewItem,
    previewUrl,
    previewHint,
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
    createFolder,
    startRename,
    commitRename,
    dragStart,
    moveFiles,
    dropOn,
    deleteSelection,
    openPreview,
    closePreview,
    useItem,
    onKey,
  });
}

export type LibraryBrowse = ReturnType<typeof useLibraryBrowse>;
