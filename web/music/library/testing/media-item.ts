import type { MediaItem } from '../../../core/media/media-types';

/** A library item stored by the page, an image unless told otherwise. */
export const mediaItem = (id: string, over: Partial<MediaItem> = {}): MediaItem => ({
  id,
  title: id,
  path: `media://${id}`,
  kind: 'image',
  mime: 'image/png',
  sizeBytes: 2048,
  folderId: null,
  importedAt: '2026-03-01T10:00:00.000Z',
  ...over,
});
