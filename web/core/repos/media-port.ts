/**
 * The media records and the part of the media store that the local repositories need.
 * Kept as a narrow interface so the repositories run against an in-memory double in tests.
 */

export type MediaKind = 'video' | 'audio' | 'image';

export interface MediaItem {
  id: string;
  title: string;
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

export interface MediaMeta {
  media: MediaItem[];
  folders: MediaFolder[];
}

export interface MediaStorePort {
  /** The stored list, null when nothing is stored; rejects when the list cannot be read. */
  readMeta(): Promise<MediaMeta | null>;
  writeMeta(meta: MediaMeta): Promise<void>;
  saveBlob(key: string, blob: Blob): Promise<void>;
  deleteBlob(key: string): Promise<void>;
  mimeFromExtension(name: string): string;
  mediaKindFromMime(mime: string): MediaKind;
}
