import { useEventListener, useResizeObserver } from '@vueuse/core';
import { nextTick, onBeforeUnmount, onMounted, useTemplateRef, watch } from 'vue';
import type { MediaFolder, MediaItem } from '../../core/media/media-types';
import { diagnoseVideoFailure } from '../../core/media/video-support';
import { gridColumns, kindLabel, formatSize, locationOf } from './library-view';
import { useMediaLibraryStore, type LibraryPorts } from './media-library-store';
import { useLibraryBrowse } from './use-library-browse';

const FIELD_TAGS = new Set(['INPUT', 'TEXTAREA', 'SELECT']);

function inField(target: EventTarget | null): boolean {
  return target instanceof Element && FIELD_TAGS.has(target.tagName);
}

const hasFiles = (event: DragEvent) => Array.from(event.dataTransfer?.types ?? []).includes('Files');

/** The library's panel: the store, how the operator browses it, and every event of the page that reaches them. */
export function useMediaLibrary(ports: () => LibraryPorts) {
  const lib = useMediaLibraryStore();
  const browse = useLibraryBrowse(lib);
  const body = useTemplateRef<HTMLElement>('body');
  const files = useTemplateRef<HTMLElement>('files');
  const fileInput = useTemplateRef<HTMLInputElement>('fileInput');

  function measure(): void {
    const element = body.value;
    if (!element) return;
    if (element.clientHeight > 0) browse.viewport = element.clientHeight;
    browse.columns = gridColumns(element.clientWidth, browse.columns);
    browse.scrollTop = element.scrollTop;
    const area = files.value;
    if (area)
      browse.fileOffset = area.getBoundingClientRect().top - element.getBoundingClientRect().top + element.scrollTop;
  }

  onMounted(() => {
    lib.attach(ports());
    measure();
  });
  onBeforeUnmount(() => lib.detach());

  useEventListener(window, 'keydown', (event: KeyboardEvent) => {
    if (browse.onKey(event.key, inField(event.target))) event.preventDefault();
  });
  useEventListener(window, 'resize', measure);
  useEventListener(body, 'scroll', measure, { passive: true });
  useResizeObserver(body, measure);

  watch(
    [() => browse.openFolderId, () => browse.search, () => browse.sortKey, () => browse.sortDir, () => browse.view],
    async () => {
      if (body.value) body.value.scrollTop = 0;
      await nextTick();
      measure();
    },
  );
  watch(
    () => browse.selected,
    () => void nextTick(measure),
  );
  watch(
    () => browse.drawn,
    (drawn) =>
      drawn.forEach((item) => {
        lib.requestThumb(item);
        lib.requestSize(item);
      }),
  );

  function startImport(): void {
    if (ports().desktopHost) void lib.importFromHost(browse.openFolderId);
    else fileInput.value?.click();
  }

  async function filesChosen(event: Event): Promise<void> {
    const input = event.target as HTMLInputElement;
    const chosen = Array.from(input.files ?? []);
    input.value = '';
    await lib.importFiles(chosen, browse.openFolderId);
  }

  function libraryDragOver(event: DragEvent): void {
    if (!hasFiles(event)) return;
    event.preventDefault();
    browse.dragOverLibrary = true;
  }

  function libraryDragLeave(event: DragEvent): void {
    const host = event.currentTarget as Node | null;
    if (host && event.relatedTarget instanceof Node && host.contains(event.relatedTarget)) return;
    browse.dragOverLibrary = false;
  }

  function libraryDrop(event: DragEvent): void {
    browse.dragOverLibrary = false;
    const dropped = Array.from(event.dataTransfer?.files ?? []);
    if (dropped.length === 0) return;
    event.preventDefault();
    void lib.importFiles(dropped, browse.openFolderId);
  }

  function dragStart(event: DragEvent, id: string): void {
    const data = browse.dragStart(id);
    if (!event.dataTransfer) return;
    event.dataTransfer.setData('text/plain', data);
    event.dataTransfer.effectAllowed = 'move';
  }

  function targetOver(event: DragEvent): void {
    if (hasFiles(event)) return;
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = 'move';
  }

  function dropOnFolder(event: DragEvent, folderId: string | null): void {
    if (hasFiles(event)) return;
    event.preventDefault();
    event.stopPropagation();
    const text = event.dataTransfer ? event.dataTransfer.getData('text/plain') : null;
    void browse.dropOn(folderId, text);
  }

  function clickFile(event: MouseEvent, item: MediaItem): void {
    browse.clickFile(item.id, event);
  }

  function videoFailed(event: Event): void {
    const item = browse.previewItem;
    void diagnoseVideoFailure(event.target as HTMLVideoElement).then(({ hint }) => {
      if (browse.previewItem === item) browse.previewHint = hint;
    });
  }

  function chooseFolder(event: Event): void {
    const select = event.target as HTMLSelectElement;
    const value = select.value;
    select.value = '';
    if (value === '') return;
    void browse.moveFiles([...browse.selected], value === 'root' ? null : value);
  }

  const sizeOf = (item: MediaItem) => formatSize(lib.sizeOf(item));
  const locationOfItem = (item: MediaItem) => locationOf(lib.folders, item);
  const folderRename = (folder: MediaFolder) => browse.startRename(folder.id, folder.name, true);
  const fileRename = (item: MediaItem) => browse.startRename(item.id, item.title, false);

  return {
    lib,
    browse,
    kindLabel,
    sizeOf,
    locationOf: locationOfItem,
    startImport,
    filesChosen,
    libraryDragOver,
    libraryDragLeave,
    libraryDrop,
    dragStart,
    targetOver,
    dropOnFolder,
    clickFile,
    videoFailed,
    chooseFolder,
    folderRename,
    fileRename,
  };
}
