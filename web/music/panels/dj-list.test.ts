import { describe, expect, test } from 'vitest';
import type { PlayerTrack } from '../engine/player-track';
import {
  baseList,
  frequencyLabel,
  gainLabel,
  recentTracks,
  timeText,
  trackCountText,
  trackMenuPosition,
  visibleRows,
  type DjSortKey,
} from './dj-list';

const t = (id: string, fields: Partial<PlayerTrack> = {}): PlayerTrack => ({
  id,
  title: id,
  path: `/m/${id}`,
  ext: 'mp3',
  addedAt: 0,
  ...fields,
});

const library = [
  t('a', { title: 'Яблоко', artist: 'Бета', album: 'Осень', duration: 200, addedAt: 3 }),
  t('b', { title: 'арбуз', artist: 'альфа', duration: 90, addedAt: 1, ext: 'flac' }),
  t('c', { title: 'Ёлка', artist: 'Бета', album: 'Зима', duration: 300, addedAt: 2, ext: 'wav' }),
  t('d', { title: 'Банан', addedAt: 4, ext: 'ogg' }),
];

const titles = (rows: { track: PlayerTrack }[]) => rows.map((row) => row.track.title);
const sorted = (sortKey: DjSortKey, ascending = true) =>
  titles(visibleRows('library', library, { search: '', sortKey, ascending }));

describe('the DJ panel list', () => {
  test.each([
    ['title', true, ['арбуз', 'Банан', 'Ёлка', 'Яблоко']],
    ['title', false, ['Яблоко', 'Ёлка', 'Банан', 'арбуз']],
    // A missing artist sorts as empty text; the two Бета tracks keep title order in both directions.
    ['artist', true, ['Банан', 'арбуз', 'Ёлка', 'Яблоко']],
    ['artist', false, ['Ёлка', 'Яблоко', 'арбуз', 'Банан']],
    ['album', true, ['арбуз', 'Банан', 'Ёлка', 'Яблоко']],
    ['duration', true, ['Банан', 'арбуз', 'Яблоко', 'Ёлка']],
    ['added', false, ['Банан', 'Яблоко', 'Ёлка', 'арбуз']],
  ] as const)('sorted by %s, ascending %s', (key, ascending, expected) => {
    expect(sorted(key, ascending)).toEqual(expected);
  });

  test.each([
    ['mp3', ['Яблоко']],
    ['  БЕТА ', ['Ёлка', 'Яблоко']],
    ['зим', ['Ёлка']],
    ['flac', ['арбуз']],
    ['нет такого', []],
  ])('search %j finds by title, artist, album or format', (search, expected) => {
    expect(titles(visibleRows('library', library, { search, sortKey: 'title', ascending: true }))).toEqual(expected);
  });

  test('the queue and recent views keep their own order and rows keep their queue positions', () => {
    const queue = [library[3], library[0], library[3]];
    const rows = visibleRows('queue', queue, { search: 'бан', sortKey: 'title', ascending: false });
    expect(rows.map((row) => row.at)).toEqual([0, 2]);
  });

  test('recent: the newest-first order of the history, each track once at its newest place, tracks gone from the library skipped', () => {
    expect(recentTracks(['c', 'a', 'gone', 'b', 'a'], library).map((track) => track.id)).toEqual(['c', 'a', 'b']);
  });

  test('a playlist view lists its library tracks in playlist order; without the playlist it is empty', () => {
    const source = { queue: [], history: [], library, playlist: { id: 'p', name: 'П', trackIds: ['c', 'gone', 'a'] } };
    expect(baseList({ ...source, view: 'playlist' }).map((track) => track.id)).toEqual(['c', 'a']);
    expect(baseList({ ...source, view: 'playlist', playlist: null })).toEqual([]);
  });

  test.each([
    [0, '0 треков'],
    [1, '1 трек'],
    [2, '2 трека'],
    [4, '4 трека'],
    [5, '5 треков'],
    [11, '11 треков'],
    [21, '21 трек'],
    [22, '22 трека'],
    [104, '104 трека'],
    [111, '111 треков'],
  ])('%i tracks are counted as %j', (count, text) => {
    expect(trackCountText(count)).toBe(text);
  });

  test.each([
    [75, '1:15'],
    [59.9, '0:59'],
    [3600, '60:00'],
    [0, '0:00'],
    [-3, '0:00'],
    [Number.NaN, '0:00'],
    [Number.POSITIVE_INFINITY, '0:00'],
    [undefined, '0:00'],
  ])('%s s reads %j', (seconds, text) => {
    expect(timeText(seconds)).toBe(text);
  });

  test('band and gain labels', () => {
    expect([31, 500, 1000, 16000].map(frequencyLabel)).toEqual(['31', '500', '1k', '16k']);
    expect([5, 0, -2].map(gainLabel)).toEqual(['+5', '0', '-2']);
  });

  test('the track menu stays inside the window', () => {
    const window = { width: 1000, height: 700 };
    expect(trackMenuPosition({ right: 600, bottom: 200 }, window)).toEqual({ x: 380, y: 204 });
    expect(trackMenuPosition({ right: 990, bottom: 690 }, window)).toEqual({ x: 768, y: 388 });
    expect(trackMenuPosition({ right: 100, bottom: -50 }, window)).toEqual({ x: 8, y: 8 });
  });
});
