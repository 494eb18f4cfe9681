import { isRecord, readStoredJson, writeStoredJson, type KeyValueStorage } from './stored-json';
import { makeId, type Playlist } from './player-track';

export const PLAYLISTS_KEY = 'tarvelo:playlists';
export const NEW_PLAYLIST_NAME = 'Новый плейлист';

/** A stored playlist as far as it is one; ids that are not texts are dropped, each id kept once. */
function readPlaylist(value: unknown): Playlist | null {
  if (!isRecord(value) || typeof value.id !== 'string' || typeof value.name !== 'string') return null;
  const ids = Array.isArray(value.trackIds) ? value.trackIds.filter((id): id is string => typeof id === 'string') : [];
  return { id: value.id, name: value.name, trackIds: [...new Set(ids)] };
}

/** The stored list, or null when the stored value is no array or cannot be read. */
export function readPlaylists(storage: KeyValueStorage | null): Playlist[] | null {
  const stored = readStoredJson(storage, PLAYLISTS_KEY);
  if (!Array.isArray(stored)) return null;
  return stored.map(readPlaylist).filter((playlist): playlist is Playlist => playlist !== null);
}

export function writePlaylists(storage: KeyValueStorage | null, playlists: readonly Playlist[]): void {
  writeStoredJson(storage, PLAYLISTS_KEY, playlists);
}

export interface PlaylistIds {
  now?: () => number;
  random?: () => number;
}

export function newPlaylist(name: string, ids: PlaylistIds = {}): Playlist {
  return { id: makeId('pl', 4, ids.now, ids.random), name: name || NEW_PLAYLIST_NAME, trackIds: [] };
}

/** The list with playlist `id` replaced by `edit` of it; the same list when there is no such playlist. */
export function editPlaylist(
  playlists: readonly Playlist[],
  id: string,
  edit: (playlist: Playlist) => Playlist,
): Playlist[] {
  return playlists.map((playlist) => (playlist.id === id ? edit(playlist) : playlist));
}

export const renamed =
  (name: string) =>
  (playlist: Playlist): Playlist =>
    name ? { ...playlist, name } : playlist;

export const withTrack =
  (trackId: string) =>
  (playlist: Playlist): Playlist =>
    playlist.trackIds.includes(trackId) ? playlist : { ...playlist, trackIds: [...playlist.trackIds, trackId] };

export const withoutTrack =
  (trackId: string) =>
  (playlist: Playlist): Playlist => ({
    ...playlist,
    trackIds: playlist.trackIds.filter((id) => id !== trackId),
  });

/** The engine's playlist operations over its `playlists` member; every change stores the whole list. */
export function playlistMembers(s: { playlists: Playlist[] }, storage: KeyValueStorage | null, ids: PlaylistIds) {
  function store(playlists: Playlist[]): void {
    s.playlists = playlists;
    writePlaylists(storage, playlists);
  }

  return {
    loadPlaylists(): void {
      const stored = readPlaylists(storage);
      if (stored) s.playlists = stored;
    },
    createPlaylist(name: string): Playlist {
      const playlist = newPlaylist(typeof name === 'string' ? name : '', ids);
      store([...s.playlists, playlist]);
      return playlist;
    },
    renamePlaylist(id: string, name: string): void {
      store(editPlaylist(s.playlists, id, renamed(typeof name === 'string' ? name : '')));
    },
    deletePlaylist(id: string): void {
      if (!s.playlists.some((playlist) => playlist.id === id)) return;
      store(s.playlists.filter((playlist) => playlist.id !== id));
    },
    addTrackToPlaylist(id: string, trackId: string): void {
      const playlist = s.playlists.find((entry) => entry.id === id);
      if (!playlist || playlist.trackIds.includes(trackId)) return;
      store(editPlaylist(s.playlists, id, withTrack(trackId)));
    },
    removeTrackFromPlaylist(id: string, trackId: string): void {
      store(editPlaylist(s.playlists, id, withoutTrack(trackId)));
    },
  };
}
