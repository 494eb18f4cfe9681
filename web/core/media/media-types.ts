export type MediaKind = 'video' | 'audio' | 'image';

export interface MediaItem {
  id: string;
  title: string;
  /** "media://<key>", an absolute file path, or the bare name of a built-in demo file. */
  path: string;
  kind: MediaKind;
  mime: string;
  sizeBytes: number;
  folderId: string | null;
  importedAt?: string;
}

export interface MediaFolder {
  id: string;
  name: string;
  parentId: string | null;
}

/** The whole media library as it is stored, rewritten whole after every change. */
export interface MediaMeta {
  media: MediaItem[];
  folders: MediaFolder[];
}

const KINDS: readonly string[] = ['video', 'audio', 'image'];

type Loose = Record<string, unknown>;

const isObject = (value: unknown): value is Loose =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const text = (value: unknown): value is string => typeof value === 'string';
const parentOf = (value: unknown): string | null => (text(value) ? value : null);

function readItem(value: unknown): MediaItem | null {
  if (!isObject(value) || !text(value.id) || !text(value.title) || !text(value.path) || !text(value.mime)) return null;
  if (!KINDS.includes(value.kind as string)) return null;
  const item: MediaItem = {
    id: value.id,
    title: value.title,
    path: value.path,
    kind: value.kind as MediaKind,
    mime: value.mime,
    sizeBytes: typeof value.sizeBytes === 'number' && Number.isFinite(value.sizeBytes) ? value.sizeBytes : 0,
    folderId: parentOf(value.folderId),
  };
  if (text(value.importedAt)) item.importedAt = value.importedAt;
  return item;
}

function readFolder(value: unknown): MediaFolder | null {
  if (!isObject(value) || !text(value.id) || !text(value.name)) return null;
  return { id: value.id, name: value.name, parentId: parentOf(value.parentId) };
}

function readList<T>(value: unknown, read: (entry: unknown) => T | null): T[] {
  if (!Array.isArray(value)) return [];
  return value.map(read).filter((entry): entry is T => entry !== null);
}

/**
 * The stored media list as the pages may trust it: null for anything but an object; a field that
 * is not an array counts as empty, and an entry of the wrong shape is left out.
 */
export function parseMediaMeta(value: unknown): MediaMeta | null {
  if (!isObject(value)) return null;
  return { media: readList(value.media, readItem), folders: readList(value.folders, readFolder) };
}
