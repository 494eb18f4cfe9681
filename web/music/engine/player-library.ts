import { messageOf } from './deck';
import type { MusicEngine } from './music-engine';
import type { Slot } from './player-hotkeys';
import { makeId, type PlayerTrack } from './player-track';
import { isRecord, pageStorage, readStoredJson, writeStoredJson, type KeyValueStorage } from './stored-json';

export const PLAYER_TRACKS_KEY = 'tarvelo:player-tracks';
export const PLAYER_FILE_ACCEPT = 'audio/*,.mp3,.wav,.ogg,.oga,.m4a,.flac,.aac';

/** What the tag reader finds; every field optional. */
export interface AudioMeta {
  title?: string;
  artist?: string;
  album?: string;
  year?: number;
  duration?: number;
  cover?: string;
}

export interface TagReader {
  readAudioMeta(blob: Blob, trackId: string): Promise<AudioMeta>;
  readAudioMetaFromPath(path: string, trackId: string, desktopHost: boolean): Promise<AudioMeta>;
}

export interface FileInputLike {
  click(): void;
}

export interface FileChoice {
  target: { files: ArrayLike<File> | null; value: string } | null;
}

export interface PlayerLibraryOptions {
  music: Pick<
    MusicEngine,
    'queue' | 'playlists' | 'setQueue' | 'setLibrary' | 'loadPlaylists' | 'removeFromQueue' | 'removeTrackFromPlaylist'
  >;
  log: (text: string) => void;
  playerFileInput: Slot<FileInputLike | null>;
  isDesktopHost: () => boolean;
  host: { pickAudioFiles(): Promise<string[] | null>; importMedia(sourcePath: string): Promise<string> };
  mediaStore: { saveBlob(key: string, blob: Blob): Promise<void>; deleteBlob(key: string): Promise<void> };
  /** Loads the tag reader on first use. */
  loadTagReader: () => Promise<TagReader>;
  askConfirm: (message: string, options: { okLabel?: string; danger?: boolean }) => Promise<boolean>;
  storage?: KeyValueStorage | null;
  now?: () => number;
  random?: () => number;
  reactive?: (state: object) => object;
}

export interface PlayerLibrary {
  playerTracks: PlayerTrack[];
  loadPlayerLibrary(): void;
  addPlayerTracks(): Promise<void>;
  onPlayerFilesSelected(event: FileChoice): Promise<void>;
  renamePlayerTrack(id: string, title: string): void;
  removePlayerTrack(id: string): Promise<void>;
}

/** A file's title and extension from its name or path: "Song.Live.MP3" is "Song.Live" and "mp3". */
export function nameParts(pathOrName: string): { title: string; ext: string } {
  const name = pathOrName.split(/[/\\]/).pop() || 'track';
  const dot = name.lastIndexOf('.');
  if (dot < 0) return { title: name, ext: name.toLowerCase() };
  return { title: name.slice(0, dot) || name, ext: name.slice(dot + 1).toLowerCase() };
}

const OPTIONAL_TEXT = ['artist', 'album', 'cover'] as const;
const OPTIONAL_NUMBER = ['year', 'duration'] as const;

/** A stored track as far as it is one; anything without an id, a title and a path is dropped. */
function readTrack(value: unknown): PlayerTrack | null {
  if (
    !isRecord(value) ||
    typeof value.id !== 'string' ||
    typeof value.title !== 'string' ||
    typeof value.path !== 'string'
  )
    return null;
  const track: PlayerTrack = {
    id: value.id,
    title: value.title,
    path: value.path,
    ext: typeof value.ext === 'string' ? value.ext : '',
    addedAt: typeof value.addedAt === 'number' && Number.isFinite(value.addedAt) ? value.addedAt : 0,
  };
  for (const key of OPTIONAL_TEXT) if (typeof value[key] === 'string') track[key] = value[key] as string;
  for (const key of OPTIONAL_NUMBER)
    if (typeof value[key] === 'number' && Number.isFinite(value[key])) track[key] = value[key] as number;
  return track;
}

export function readPlayerTracks(storage: KeyValueStorage | null): PlayerTrack[] {
  const stored = readStoredJson(storage, PLAYER_TRACKS_KEY);
  if (!Array.isArray(stored)) return [];
  return stored.map(readTrack).filter((track): track is PlayerTrack => track !== null);
}

/** The tag fields that carry a value: an empty or blank text, 0 or a missing field leaves the track's own. */
export function tagFields(meta: AudioMeta | null | undefined): Partial<PlayerTrack> {
  const fields: Partial<PlayerTrack> = {};
  if (!isRecord(meta)) return fields;
  for (const key of ['title', ...OPTIONAL_TEXT] as const) {
    const value = meta[key];
    if (typeof value === 'string' && value.trim() !== '') fields[key] = value;
  }
  for (const key of OPTIONAL_NUMBER) {
    const value = meta[key];
    if (typeof value === 'number' && Number.isFinite(value) && value !== 0) fields[key] = value;
  }
  return fields;
}

/** The DJ player's own music library: import, tags, rename and removal, kept in page storage. */
export function createPlayerLibrary(options: PlayerLibraryOptions): PlayerLibrary {
  const { music, log } = options;
  const storage = options.storage !== undefined ? options.storage : pageStorage();
  const now = options.now ?? Date.now;
  const newId = () => makeId('pt', 6, now, options.random);
  const lib = (options.reactive ?? ((state: object) => state))({
    playerTracks: [],
    loadPlayerLibrary,
    addPlayerTracks,
    onPlayerFilesSelected,
    renamePlayerTrack,
    removePlayerTrack,
  } satisfies PlayerLibrary) as PlayerLibrary;

  function store(): void {
    writeStoredJson(storage, PLAYER_TRACKS_KEY, lib.playerTracks);
    music.setLibrary(lib.playerTracks);
  }

  function loadPlayerLibrary(): void {
    lib.playerTracks = readPlayerTracks(storage);
    music.loadPlaylists();
    music.setLibrary(lib.playerTracks);
    if (music.queue.length === 0 && lib.playerTracks.length > 0) music.setQueue([...lib.playerTracks]);
  }

  function applyLateTags(id: string, meta: AudioMeta): void {
    const at = lib.playerTracks.findIndex((track) => track.id === id);
    if (at < 0) return;
    const fields = tagFields(meta);
    if (Object.keys(fields).length === 0) return;
    lib.playerTracks = lib.playerTracks.map((track, i) => (i === at ? { ...track, ...fields } : track));
    store();
  }

  function added(count: number): void {
    if (count === 0) return;
    log(`Добавлено треков в DJ: ${count}`);
    store();
  }

  async function importFromHost(): Promise<void> {
    let paths: string[] | null;
    try {
      paths = await options.host.pickAudioFiles();
    } catch (error) {
      log(`Ошибка выбора файлов: ${messageOf(error)}`);
      return;
    }
    if (!paths || paths.length === 0) return;
    let count = 0;
    for (const chosen of paths) {
      try {
        const copy = await options.host.importMedia(chosen);
        const id = newId();
        lib.playerTracks = [...lib.playerTracks, { id, ...nameParts(chosen), path: copy, addedAt: now() }];
        count += 1;
        options
          .loadTagReader()
          .then((reader) => reader.readAudioMetaFromPath(copy, id, true))
          .then((meta) => applyLateTags(id, meta))
          .catch(() => {});
      } catch (error) {
        log(`Не удалось добавить трек ${chosen}: ${messageOf(error)}`);
      }
    }
    added(count);
  }

  async function addPlayerTracks(): Promise<void> {
    if (options.isDesktopHost()) return importFromHost();
    options.playerFileInput.value?.click();
  }

  async function onPlayerFilesSelected(event: FileChoice): Promise<void> {
    const input = event.target;
    const files = Array.from(input?.files ?? []);
    if (input) input.value = '';
    let count = 0;
    for (const file of files) {
      try {
        const id = newId();
        await options.mediaStore.saveBlob(id, file);
        const track: PlayerTrack = { id, ...nameParts(file.name), path: `media://${id}`, addedAt: now() };
        const meta = await (await options.loadTagReader()).readAudioMeta(file, id);
        lib.playerTracks = [...lib.playerTracks, { ...track, ...tagFields(meta) }];
        count += 1;
      } catch (error) {
        log(`Не удалось добавить трек ${file.name}: ${messageOf(error)}`);
      }
    }
    added(count);
  }

  function renamePlayerTrack(id: string, title: string): void {
    if (!lib.playerTracks.some((track) => track.id === id)) return;
    lib.playerTracks = lib.playerTracks.map((track) => (track.id === id ? { ...track, title } : track));
    store();
    log(`Трек переименован: ${title}`);
  }

  async function removePlayerTrack(id: string): Promise<void> {
    const title = lib.playerTracks.find((track) => track.id === id)?.title ?? 'трек';
    const yes = await options.askConfirm(`Удалить «${title}» из фонотеки?\nФайл на диске останется.`, {
      okLabel: 'Удалить',
      danger: true,
    });
    if (!yes) return;
    lib.playerTracks = lib.playerTracks.filter((track) => track.id !== id);
    for (let i = music.queue.length - 1; i >= 0; i -= 1) if (music.queue[i]?.id === id) music.removeFromQueue(i);
    for (const playlist of music.playlists)
      if (playlist.trackIds.includes(id)) music.removeTrackFromPlaylist(playlist.id, id);
    for (const key of [id, `cover-${id}`])
      await Promise.resolve()
        .then(() => options.mediaStore.deleteBlob(key))
        .catch(() => {});
    store();
    log('Трек удалён из фонотеки');
  }

  return lib;
}
