import { describe, expect, it } from 'vitest';
import type { MediaFolder, MediaItem } from '../../core/media/media-types';
import {
  clickSelection,
  deleteOneQuestion,
  deleteSelectionQuestion,
  dragData,
  dropIds,
  formatSize,
  gridColumns,
  importedNotice,
  listFiles,
  locationOf,
  titleFromName,
  virtualWindow,
} from './library-view';
import { mediaItem } from './testing/media-item';

describe('the virtual window', () => {
  it.each([
    [
      'no rows',
      { rows: 0, rowHeight: 36, scrollTop: 0, fileOffset: 0, viewport: 600 },
      { start: 0, end: 0, padTop: 0, padBottom: 0 },
    ],
    [
      '1,000 rows at the top',
      { rows: 1000, rowHeight: 36, scrollTop: 0, fileOffset: 0, viewport: 600 },
      { start: 0, end: 22, padTop: 0, padBottom: 978 * 36 },
    ],
    [
      '1,000 rows scrolled to row 500',
      { rows: 1000, rowHeight: 36, scrollTop: 500 * 36, fileOffset: 0, viewport: 600 },
      { start: 496, end: 522, padTop: 496 * 36, padBottom: 478 * 36 },
    ],
    [
      '1,000 rows at the end',
      { rows: 1000, rowHeight: 36, scrollTop: 1e9, fileOffset: 0, viewport: 600 },
      { start: 999, end: 1000, padTop: 999 * 36, padBottom: 0 },
    ],
    [
      'folders above the files',
      { rows: 1000, rowHeight: 36, scrollTop: 100, fileOffset: 100, viewport: 600 },
      { start: 0, end: 22, padTop: 0, padBottom: 978 * 36 },
    ],
    [
      'grid rows',
      { rows: 10, rowHeight: 174, scrollTop: 174 * 5, fileOffset: 0, viewport: 600 },
      { start: 1, end: 10, padTop: 174, padBottom: 0 },
    ],
    [
      'NaN scroll',
      { rows: 10, rowHeight: 36, scrollTop: NaN, fileOffset: 0, viewport: 600 },
      { start: 0, end: 10, padTop: 0, padBottom: 0 },
    ],
    [
      'negative scroll',
      { rows: 100, rowHeight: 36, scrollTop: -500, fileOffset: -20, viewport: 36 },
      { start: 0, end: 6, padTop: 0, padBottom: 94 * 36 },
    ],
    [
      'infinite viewport',
      { rows: 100, rowHeight: 36, scrollTop: 0, fileOffset: 0, viewport: Infinity },
      { start: 0, end: 5, padTop: 0, padBottom: 95 * 36 },
    ],
    [
      'zero row height',
      { rows: 3, rowHeight: 0, scrollTop: 1, fileOffset: 0, viewport: 2 },
      { start: 0, end: 3, padTop: 0, padBottom: 0 },
    ],
    [
      'NaN rows',
      { rows: NaN, rowHeight: 36, scrollTop: 0, fileOffset: 0, viewport: 600 },
      { start: 0, end: 0, padTop: 0, padBottom: 0 },
    ],
  ])('%s', (_name, input, expected) => {
    expect(virtualWindow(input)).toEqual(expected);
  });
});

describe('grid columns', () => {
  it.each([
    [700, 4],
    [1000, 6],
    [100, 1],
    [0, 3],
    [NaN, 3],
    [-5, 3],
  ])('a body %d px wide has %d', (width, columns) => {
    expect(gridColumns(width, 3)).toBe(columns);
  });
});

describe('sizes', () => {
  it.each([
    [0, '—'],
    [undefined, '—'],
    [NaN, '—'],
    [512, '512 Б'],
    [1023, '1023 Б'],
    [1024, '1.0 КБ'],
    [1536, '1.5 КБ'],
    [10240, '10 КБ'],
    [12 * 1024 * 1024, '12 МБ'],
    [3.25 * 1024 ** 3, '3.3 ГБ'],
    [5000 * 1024 ** 3, '5000 ГБ'],
  ])('%s bytes show as %s', (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });
});

describe('click selection', () => {
  const order = ['a', 'b', 'c', 'd', 'e', 'f'];
  it.each([
    ['a plain click selects alone', { selected: ['a', 'b'], anchor: 'a' }, 'c', {}, ['c'], 'c'],
    [
      'shift from the 2nd to the 5th',
      { selected: ['b'], anchor: 'b' },
      'e',
      { shiftKey: true },
      ['b', 'c', 'd', 'e'],
      'e',
    ],
    ['shift backwards', { selected: ['e'], anchor: 'e' }, 'b', { shiftKey: true }, ['b', 'c', 'd', 'e'], 'b'],
    [
      'shift adds to a selection holding the anchor',
      { selected: ['a', 'c'], anchor: 'c' },
      'd',
      { shiftKey: true },
      ['a', 'c', 'd'],
      'd',
    ],
    [
      'shift from an unselected anchor replaces',
      { selected: ['a'], anchor: 'c' },
      'd',
      { shiftKey: true },
      ['c', 'd'],
      'd',
    ],
    [
      'shift with an anchor no longer listed selects alone',
      { selected: ['x'], anchor: 'x' },
      'd',
      { shiftKey: true },
      ['d'],
      'd',
    ],
    ['shift without anchor selects alone', { selected: [], anchor: null }, 'd', { shiftKey: true }, ['d'], 'd'],
    ['ctrl deselects', { selected: ['b', 'c', 'd', 'e'], anchor: 'e' }, 'c', { ctrlKey: true }, ['b', 'd', 'e'], 'c'],
    ['meta adds', { selected: ['b'], anchor: 'b' }, 'f', { metaKey: true }, ['b', 'f'], 'f'],
  ])('%s', (_name, state, id, keys, selected, anchor) => {
    const result = clickSelection(order, { selected: new Set(state.selected), anchor: state.anchor }, id, keys);
    expect([...result.selected].sort()).toEqual(selected);
    expect(result.anchor).toBe(anchor);
  });
});

describe('drag ids', () => {
  it.each([
    ['an unselected file carries its id', 'b', ['a', 'c'], 'b'],
    ['a selected file carries the selection', 'a', ['a', 'c', 'd'], '["a","c","d"]'],
  ])('%s', (_name, id, selected, data) => {
    expect(dragData(id, new Set(selected))).toBe(data);
  });

  it.each([
    ['["a","c",3,null,"d"]', ['a', 'c', 'd']],
    ['media-4', ['media-4']],
    ['', []],
    ['[broken', ['[broken']],
    ['{"a":1}', ['{"a":1}']],
    ['x'.repeat((1 << 20) + 1), []],
  ])('%j names %j', (text, ids) => {
    expect(dropIds(text)).toEqual(ids);
  });
});

describe('questions and notices', () => {
  it.each([
    [
      { folder: { id: 'f', name: 'Фото', parentId: null } },
      'Удалить папку «Фото»?\nСодержимое папки переместится в корень.',
    ],
    [{ item: mediaItem('m', { title: 'Вальс' }) }, 'Удалить файл «Вальс»?\nФайл будет удалён из медиатеки.'],
  ])('deleting one entry asks %#', (entry, question) => {
    expect(deleteOneQuestion(entry)).toBe(question);
  });

  it.each([
    [['a'], 'Удалить выбранные файлы (1): «a»?\nФайлы будут удалены из медиатеки.'],
    [['a', 'b', 'c'], 'Удалить выбранные файлы (3): «a, b, c»?\nФайлы будут удалены из медиатеки.'],
    [['a', 'b', 'c', 'd', 'e'], 'Удалить выбранные файлы (5): «a, b, c» … (ещё 2)?\nФайлы будут удалены из медиатеки.'],
  ])('deleting %j asks', (titles, question) => {
    expect(deleteSelectionQuestion(titles)).toBe(question);
  });

  it.each([
    [2, 0, 'Импортировано файлов: 2'],
    [2, 1, 'Импортировано файлов: 2 (пропущено: 1)'],
    [0, 1, 'Нет поддерживаемых файлов (пропущено: 1)'],
    [0, 0, null],
  ])('%i imported and %i skipped', (imported, skipped, notice) => {
    expect(importedNotice(imported, skipped)).toBe(notice);
  });

  it.each([
    ['/home/a/Свадьба.final.mp4', 'Свадьба.final'],
    ['.hidden', '.hidden'],
    ['noext', 'noext'],
    ['/dir/', 'media'],
  ])('%s is titled %s', (path, title) => {
    expect(titleFromName(path)).toBe(title);
  });
});

describe('listing and search', () => {
  const folders: MediaFolder[] = [
    { id: 'f1', name: 'Музыка', parentId: null },
    { id: 'f2', name: 'Вальсы', parentId: 'f1' },
    { id: 'loop', name: 'Петля', parentId: 'loop' },
  ];
  const media = [
    mediaItem('m1', { title: 'Ёлка', kind: 'image', importedAt: '2024-01-03' }),
    mediaItem('m2', { title: 'вальс', kind: 'audio', folderId: 'f2', importedAt: '2024-01-01' }),
    mediaItem('m3', { title: 'Арка', kind: 'video', importedAt: '2024-01-02' }),
    mediaItem('m4', { title: 'Марш', kind: 'audio', importedAt: '2024-01-02' }),
    mediaItem('m5', { title: 'Жук', kind: 'image', importedAt: undefined }),
  ];
  const ids = (list: MediaItem[]) => list.map((entry) => entry.id);

  it.each([
    ['the root by title', { folderId: null, search: '', sortKey: 'title', sortDir: 'asc' }, ['m3', 'm1', 'm5', 'm4']],
    [
      'the root by title, descending',
      { folderId: null, search: '', sortKey: 'title', sortDir: 'desc' },
      ['m4', 'm5', 'm1', 'm3'],
    ],
    ['the root by kind', { folderId: null, search: '', sortKey: 'kind', sortDir: 'asc' }, ['m4', 'm1', 'm5', 'm3']],
    [
      'the root by date, missing first',
      { folderId: null, search: '', sortKey: 'date', sortDir: 'asc' },
      ['m5', 'm3', 'm4', 'm1'],
    ],
    ['a folder', { folderId: 'f2', search: '', sortKey: 'title', sortDir: 'asc' }, ['m2']],
    [
      '"муз" finds audio everywhere',
      { folderId: 'f1', search: '  МУЗ ', sortKey: 'title', sortDir: 'asc' },
      ['m2', 'm4'],
    ],
    ['"видео" finds videos', { folderId: null, search: 'видео', sortKey: 'title', sortDir: 'asc' }, ['m3']],
    ['"audio" finds by kind', { folderId: null, search: 'audio', sortKey: 'title', sortDir: 'asc' }, ['m2', 'm4']],
    ['a title part', { folderId: null, search: 'ВАЛ', sortKey: 'title', sortDir: 'asc' }, ['m2']],
  ] as const)('%s', (_name, query, expected) => {
    expect(ids(listFiles(media, query))).toEqual(expected);
  });

  it.each([
    [null, 'Корень'],
    ['f2', 'Медиатека / Музыка / Вальсы'],
    ['gone', 'Корень'],
    ['loop', 'Корень'],
  ])('an item in %s is at %s', (folderId, location) => {
    expect(locationOf(folders, { folderId })).toBe(location);
  });
});
