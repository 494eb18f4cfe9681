import type { Playlist, PlayerTrack } from '../engine/player-track';
import { countText, NOUNS } from '../../core/plural';
import { compareRussian } from '../../core/russian-locale';

export type DjView = 'library' | 'queue' | 'recent' | 'playlist';
export type DjSortKey = 'title' | 'artist' | 'album' | 'duration' | 'added';

export const DJ_SORT_LABELS: Readonly<Record<DjSortKey, string>> = {
  title: 'По названию',
  artist: 'По исполнителю',
  album: 'По альбому',
  duration: 'По длительности',
  added: 'По дате добавления',
};

const textOf = (value: string | undefined) => value ?? '';

/** Tracks played, newest first as the engine keeps them, each once, as far as the library still holds them. */
export function recentTracks(history: readonly string[], library: readonly PlayerTrack[]): PlayerTrack[] {
  const byId = new Map(library.map((track) => [track.id, track]));
  const seen = new Set<string>();
  const recent: PlayerTrack[] = [];
  for (const id of history) {
    if (seen.has(id)) continue;
    seen.add(id);
    const track = byId.get(id);
    if (track) recent.push(track);
  }
  return recent;
}

export interface DjListSource {
  view: DjView;
  queue: readonly PlayerTrack[];
  history: readonly string[];
  library: readonly PlayerTrack[];
  playlist: Playlist | null;
}

/** The view's own list before search and sort. */
export function baseList(source: DjListSource): PlayerTrack[] {
  switch (source.view) {
    case 'queue':
      return [...source.queue];
    case 'recent':
      return recentTracks(source.history, source.library);
    case 'playlist': {
      if (!source.playlist) return [];
      const byId = new Map(source.library.map((track) => [track.id, track]));
      return source.playlist.trackIds
        .map((id) => byId.get(id))
        .filter((track): track is PlayerTrack => track !== undefined);
    }
    default:
      return [...source.library];
  }
}

export function matchesSearch(track: PlayerTrack, needle: string): boolean {
  return [track.title, track.artist, track.album, track.ext].some((field) =>
    textOf(field).toLowerCase().includes(needle),
  );
}

function compareBy(key: DjSortKey): (a: PlayerTrack, b: PlayerTrack) => number {
  switch (key) {
    case 'duration':
      return (a, b) => (a.duration ?? 0) - (b.duration ?? 0);
    case 'added':
      return (a, b) => (a.addedAt ?? 0) - (b.addedAt ?? 0);
    default:
      return (a, b) => compareRussian(textOf(a[key]), textOf(b[key]));
  }
}

export interface DjListOptions {
  search: string;
  sortKey: DjSortKey;
  ascending: boolean;
}

/** A row of the browser: the track and its place in the view's own list (its queue position in the queue view). */
export interface DjRow {
  track: PlayerTrack;
  at: number;
}

/**
 * What the browser shows: searched, and in the library and playlist views sorted. Ties fall back to
 * the title, always ascending, so a descending sort by artist still lists one artist's tracks A to Z.
 */
export function visibleRows(view: DjView, base: readonly PlayerTrack[], options: DjListOptions): DjRow[] {
  const needle = options.search.trim().toLowerCase();
  const rows = base.map((track, at) => ({ track, at }));
  const found = needle === '' ? rows : rows.filter((row) => matchesSearch(row.track, needle));
  if (view !== 'library' && view !== 'playlist') return found;
  const byKey = compareBy(options.sortKey);
  const byTitle = compareBy('title');
  const direction = options.ascending ? 1 : -1;
  return found.sort((a, b) => byKey(a.track, b.track) * direction || byTitle(a.track, b.track));
}

/** The footer's count: "1 трек", "3 трека", "21 трек", "11 треков". */
export function trackCountText(count: number): string {
  return countText(count, NOUNS.track);
}

/** Minutes and two-digit seconds; anything not a positive finite number shows 0:00. */
export function timeText(seconds: number | undefined): string {
  if (seconds === undefined || !Number.isFinite(seconds) || seconds <= 0) return '0:00';
  const whole = Math.floor(seconds);
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
}

/** Equaliser band labels: 1000 Hz and up in k. */
export function frequencyLabel(hz: number): string {
  return hz >= 1000 ? `${hz / 1000}k` : String(hz);
}

export function gainLabel(db: number): string {
  return db > 0 ? `+${db}` : String(db);
}

export const REMOVE_LABELS: Readonly<Record<DjView, string | null>> = {
  library: 'Удалить из фонотеки',
  queue: 'Убрать из очереди',
  playlist: 'Убрать из плейлиста',
  recent: null,
};

export const EMPTY_TEXTS: Readonly<Record<DjView, string>> = {
  queue: 'Очередь пуста — добавьте треки из фонотеки',
  recent: 'Здесь появятся прослушанные треки',
  playlist: 'В плейлисте пока нет треков — перетащите их сюда',
  library: 'Фонотека пуста — добавьте музыкальные файлы',
};

/** Where the track menu opens: beside its button, kept inside the window. */
export function trackMenuPosition(
  button: { right: number; bottom: number },
  window: { width: number; height: number },
) {
  return {
    x: Math.max(8, Math.min(button.right - 220, window.width - 220 - 12)),
    y: Math.max(8, Math.min(button.bottom + 4, window.height - 300 - 12)),
  };
}
