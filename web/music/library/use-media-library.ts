import { useEventListener, useResizeObserver } from '@vueuse/core';
import { nextTick, onBeforeUnmount, onMounted, useTemplateRef, watch } from 'vue';
import type { MediaFolder, MediaItem } from '../../core/media/media-types';
import { diagnoseVideoError } from '../../core/media/video-support';
import { gridColumns, kindLabel, formatSize, locationOf } from './library-view';
import { useMediaLibraryStore, type LibraryPorts } from './media-library-store';

const FIELD_TAGS = new Set(['INPUT', 'TEXTAREA', 'SELECT']);

function inField(target: EventTarget | null): boolean {
  return target instanceof Element && FIELD_TAGS.has(target.tagName);
}

const hasFiles = (event: DragEvent) => Array.from(event.dataTransfer?.types ?? []).includes('Files');

/** The library's view: the store's state and every event of the page that reaches it. */
export function useMediaLibrary(ports: () => LibraryPorts) {
  const lib = useMediaLibraryStore();
  const body = useTemplateRef<HTMLElement>('body');
  const files = useTemplateRef<HTMLElement>('files');
  const fileInput = useTemplateRef<HTMLInputElement>('fileInput');

  function measure(): void {
    const element = body.value;
    if (!element) return;
    if (element.clientHeight > 0) lib.viewport = element.clientHeight;
    lib.columns = gridColumns(element.clientWidth, lib.columns);
    lib.scrollTop = element.scrollTop;
    const area = files.value;
    if (area) lib.fileOffset = area.getBoundingClientRect().top - element.getBoundingClientRect().top + element.scrollTop;
  }

  onMounted(() => {
    lib.attach(ports());
    measure();
  });
  onBeforeUnmount(() => lib.detach());

  useEventListener(window, 'keydown', (event: KeyboardEvent) => {
    if (lib.onKey(event.key, inField(event.target))) event.preventDefault();
  });
  useEventListener(window, 'resize', measure);
  useEventListener(body, 'scroll', measure, { passive: true });
  useResizeObserver(body, measure);

  watch([() => lib.openFolderId, () => lib.search, () => lib.sortKey, () => lib.sortDir, () => lib.view], async () => {
    if (body.value) body.value.scrollTop = 0;
    await nextTick();
    measure();
  });
  watch(() => lib.selected, () => void nextTick(measure));
  watch(
    () => lib.drawn,
    (drawn) => drawn.forEach((item) => lib.requestThumb(item)),
  );

  function startImport(): void {
    if (ports().desktopHost) void lib.importFromHost();
    else fileInput.value?.click();
  }

  async function filesChosen(event: Event): Promise<void> {
    const input = event.target as HTMLInputElement;
    const chosen = Array.from(input.files ?? []);
    input.value = '';
    await lib.importFiles(chosen);
  }

  function libraryDragOver(event: DragEvent): void {
    if (!hasFiles(event)) return;
    event.preventDefault();
    lib.dragOverLibrary = true;
  }

  function libraryDragLeave(event: DragEvent): void {
    const host = event.currentTarget as Node | null;
    if (host && event.relatedTarget instanceof Node && host.contains(event.relatedTarget)) return;
    lib.dragOverLibrary = false;
  }

  function libraryDrop(event: DragEvent): void {
    lib.dragOverLibrary = false;
    const dropped = Array.from(event.dataTransfer?.files ?? []);
    if (dropped.length === 0) return;
    event.preventDefault();
    void lib.importFiles(dropped);
  }

  function dragStart(event: DragEvent, id: string): void {
    const data = lib.dragStart(id);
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
    void lib.dropOn(folderId, text);
  }

  function clickFile(event: MouseEvent, item: MediaItem): void {
    lib.clickFile(item.id, event);
  }

  function videoFailed(event: Event): void {
    lib.videoHint = diagnoseVideoError(event.target as HTMLVideoElement).hint;
  }

  function chooseFolder(event: Event): void {
    const select = event.target as HTMLSelectElement;
    const value = select.value;
    select.value = '';
    if (value === '') return;
    void lib.moveFiles([...lib.selected], value === 'root' ? null : value);
  }

  const sizeOf = (item: MediaItem) => formatSize(item.sizeBytes);
  const locationOfItem = (item: MediaItem) => locationOf(lib.folders, item);
  const folderRename = (folder: MediaFolder) => lib.startRename(folder.id, folder.name, true);
  const fileRename = (item: MediaItem) => lib.startRename(item.id, item.title, false);

  return {
    lib,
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
