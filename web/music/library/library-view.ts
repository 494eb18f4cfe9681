import type { MediaFolder, MediaItem } from '../../core/media/media-types';
import { compareRussian } from '../../core/russian-locale';

export const LIST_ROW_HEIGHT = 36;
export const GRID_TILE_WIDTH = 148;
export const GRID_GAP = 10;
export const GRID_ROW_HEIGHT = 164 + GRID_GAP;
export const OVERSCAN_ROWS = 4;

export type SortKey = 'title' | 'kind' | 'date';
export type SortDir = 'asc' | 'desc';
export type LibraryView = 'list' | 'grid';

const KIND_LABELS: Record<string, string> = { image: 'Изображение', video: 'Видео', audio: 'Музыка' };

export const kindLabel = (kind: string): string => KIND_LABELS[kind] ?? kind;

const UNITS = ['Б', 'КБ', 'МБ', 'ГБ'];

export function formatSize(bytes: number | undefined): string {
  if (!bytes || !Number.isFinite(bytes) || bytes < 0) return '—';
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const shown = value >= 10 || unit === 0 ? Math.round(value).toString() : value.toFixed(1);
  return `${shown} ${UNITS[unit]}`;
}

/** Names from the root down to the folder; null when a parent is missing or the chain loops. */
export function folderTrail(folders: readonly MediaFolder[], id: string | null): MediaFolder[] | null {
  const byId = new Map(folders.map((folder) => [folder.id, folder]));
  const trail: MediaFolder[] = [];
  const seen = new Set<string>();
  for (let at = id; at !== null;) {
    const folder = byId.get(at);
    if (!folder || seen.has(at)) return null;
    seen.add(at);
    trail.unshift(folder);
    at = folder.parentId;
  }
  return trail;
}

export function folderPath(folders: readonly MediaFolder[], id: string): string {
  return (folderTrail(folders, id) ?? []).map((folder) => folder.name).join(' / ');
}

export function locationOf(folders: readonly MediaFolder[], item: Pick<MediaItem, 'folderId'>): string {
  if (item.folderId === null) return 'Корень';
  const trail = folderTrail(folders, item.folderId);
  return trail ? `Медиатека / ${trail.map((folder) => folder.name).join(' / ')}` : 'Корень';
}

export interface ListingQuery {
  folderId: string | null;
  search: string;
  sortKey: SortKey;
  sortDir: SortDir;
}

function compareBy(key: SortKey): (a: MediaItem, b: MediaItem) => number {
  const byTitle = (a: MediaItem, b: MediaItem) => compareRussian(a.title, b.title);
  if (key === 'title') return byTitle;
  if (key === 'kind') return (a, b) => (a.kind < b.kind ? -1 : a.kind > b.kind ? 1 : byTitle(a, b));
  return (a, b) => {
    const left = a.importedAt ?? '';
    const right = b.importedAt ?? '';
    return left < right ? -1 : left > right ? 1 : byTitle(a, b);
  };
}

export function matchesSearch(item: MediaItem, needle: string): boolean {
  return (
    item.title.toLowerCase().includes(needle) ||
    item.kind.includes(needle) ||
    kindLabel(item.kind).toLowerCase().includes(needle)
  );
}

/** The files the library lists: the open folder's, or every match of the search in any folder. */
export function listFiles(media: readonly MediaItem[], query: ListingQuery): MediaItem[] {
  const needle = query.search.trim().toLowerCase();
  const files = needle
    ? media.filter((item) => matchesSearch(item, needle))
    : media.filter((item) => (item.folderId ?? null) === query.folderId);
  const compare = compareBy(query.sortKey);
  const sign = query.sortDir === 'desc' ? -1 : 1;
  return files.sort((a, b) => sign * compare(a, b));
}

export interface WindowInput {
  rows: number;
  rowHeight: number;
  scrollTop: number;
  fileOffset: number;
  viewport: number;
}

export interface VirtualWindow {
  start: number;
  end: number;
  padTop: number;
  padBottom: number;
}

const finite = (value: number) => (Number.isFinite(value) && value > 0 ? value : 0);

export function virtualWindow(input: WindowInput): VirtualWindow {
  const rows = Math.floor(finite(input.rows));
  if (rows === 0) return { start: 0, end: 0, padTop: 0, padBottom: 0 };
  const height = finite(input.rowHeight) || 1;
  const scroll = Math.max(0, finite(input.scrollTop) - finite(input.fileOffset));
  const first = Math.floor(scroll / height);
  const visible = Math.ceil(finite(input.viewport) / height) + 1;
  const start = Math.max(0, Math.min(rows - 1, first - OVERSCAN_ROWS));
  const end = Math.max(start + 1, Math.min(rows, first + visible + OVERSCAN_ROWS));
  return { start, end, padTop: start * height, padBottom: (rows - end) * height };
}

export function gridColumns(bodyWidth: number, current: number): number {
  if (!(Number.isFinite(bodyWidth) && bodyWidth > 0)) return current;
  return Math.max(1, Math.floor((bodyWidth - 20 + GRID_GAP) / (GRID_TILE_WIDTH + GRID_GAP)));
}

export interface ClickState {
  selected: ReadonlySet<string>;
  anchor: string | null;
}

export interface ClickModifiers {
  shiftKey?: boolean;
  ctrlKey?: boolean;
  metaKey?: boolean;
}

export function clickSelection(
  order: readonly string[],
  state: ClickState,
  id: string,
  keys: ClickModifiers,
): { selected: Set<string>; anchor: string } {
  if (keys.shiftKey && state.anchor !== null) {
    const from = order.indexOf(state.anchor);
    const to = order.indexOf(id);
    if (from >= 0 && to >= 0) {
      const range = order.slice(Math.min(from, to), Math.max(from, to) + 1);
      const base = state.selected.has(state.anchor) ? [...state.selected] : [];
      return { selected: new Set([...base, ...range]), anchor: id };
    }
  }
  if (keys.ctrlKey || keys.metaKey) {
    const selected = new Set(state.selected);
    if (selected.has(id)) selected.delete(id);
    else selected.add(id);
    return { selected, anchor: id };
  }
  return { selected: new Set([id]), anchor: id };
}

/** What a drag carries: the one id, or every selected id when the dragged file is selected. */
export function dragData(id: string, selected: ReadonlySet<string>): string {
  return selected.has(id) ? JSON.stringify([...selected]) : id;
}

const MAX_DROP_TEXT = 1 << 20;

/** The ids a drop names; text from another application is read no further than a bound. */
export function dropIds(text: string): string[] {
  if (!text || text.length > MAX_DROP_TEXT) return [];
  if (text.startsWith('[')) {
    try {
      const parsed: unknown = JSON.parse(text);
      if (Array.isArray(parsed)) return parsed.filter((entry): entry is string => typeof entry === 'string');
    } catch {
      // Not a list: the text is one id.
    }
  }
  return [text];
}

export function deleteOneQuestion(entry: { folder: MediaFolder } | { item: MediaItem }): string {
  return 'folder' in entry
    ? `Удалить папку «${entry.folder.name}»?\nСодержимое папки переместится в корень.`
    : `Удалить файл «${entry.item.title}»?\nФайл будет удалён из медиатеки.`;
}

export function deleteSelectionQuestion(titles: readonly string[]): string {
  const more = titles.length > 3 ? ` … (ещё ${titles.length - 3})` : '';
  return `Удалить выбранные файлы (${titles.length}): «${titles.slice(0, 3).join(', ')}»${more}?\nФайлы будут удалены из медиатеки.`;
}

export function importedNotice(imported: number, skipped: number): string | null {
  if (imported > 0) return `Импортировано файлов: ${imported}${skipped > 0 ? ` (пропущено: ${skipped})` : ''}`;
  return skipped > 0 ? `Нет поддерживаемых файлов (пропущено: ${skipped})` : null;
}

/** A file's title: its name without the last extension. */
export function titleFromName(pathOrName: string, fallback = 'media'): string {
  const name = pathOrName.split(/[/\\]/).pop() ?? '';
  if (!name) return fallback;
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}
