import { describe, expect, test } from 'vitest';
import { parseMediaMeta } from './media-types';

const item = {
  id: 'media-1',
  title: 'a',
  path: 'media://media-1',
  kind: 'image',
  mime: 'image/png',
  sizeBytes: 3,
  folderId: 'folder-2',
  importedAt: '2026-01-01T00:00:00.000Z',
};
const folder = { id: 'folder-2', name: 'f', parentId: null };

describe('parseMediaMeta', () => {
  test.each([[null], [undefined], ['text'], [[item]], [42]])('%j is no list', (value) => {
    expect(parseMediaMeta(value)).toBeNull();
  });

  test('fields that are not arrays count as empty', () => {
    expect(parseMediaMeta({ media: 'x' })).toEqual({ media: [], folders: [] });
  });

  test('well-formed entries pass unchanged', () => {
    expect(parseMediaMeta({ media: [item], folders: [folder] })).toEqual({ media: [item], folders: [folder] });
  });

  test.each([
    ['no id', { ...item, id: 1 }],
    ['no path', { ...item, path: undefined }],
    ['an unknown kind', { ...item, kind: 'text' }],
    ['not an object', 'media-1'],
  ])('an item with %s is left out', (_, bad) => {
    expect(parseMediaMeta({ media: [bad, item], folders: [] })!.media).toEqual([item]);
  });

  test('loose optional fields are mended: size 0, root folder, no import time', () => {
    const loose = { ...item, sizeBytes: 'big', folderId: 5, importedAt: 7 };
    expect(parseMediaMeta({ media: [loose] })!.media[0]).toEqual({
      ...item,
      sizeBytes: 0,
      folderId: null,
      importedAt: undefined,
    });
  });
});
