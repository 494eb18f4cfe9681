import { computed, ref, type InjectionKey } from 'vue';
import type { AskConfirm } from '../../core/console-keys';
import type { MusicEngine } from '../engine/music-engine';
import type { PlayerTrack } from '../engine/player-track';
import {
  baseList,
  recentTracks,
  trackCountText,
  trackMenuPosition,
  visibleRows,
  type DjRow,
  type DjSortKey,
  type DjView,
} from './dj-list';

export const NEW_PLAYLIST_NAME = 'Новый плейлист';

/** What the DJ panel asks of the page: the library's and the mixer's own operations. */
export interface DjPanelEvents {
  addTracks(): void;
  removeTrack(id: string): void;
  renameTrack(id: string, title: string): void;
  volume(volume: number): void;
  toggleMute(): void;
}

export interface DjPanelOptions {
  engine: MusicEngine;
  tracks: () => readonly PlayerTrack[];
  events: DjPanelEvents;
  askConfirm: AskConfirm;
  windowSize: () => { width: number; height: number };
}

interface DragData {
  setData(format: string, data: string): void;
  getData(format: string): string;
  effectAllowed: string;
}

/** The DJ panel's state and actions; the panel's components only show them and call them. */
export function useDjPanel(options: DjPanelOptions) {
  const { engine, events } = options;
  const view = ref<DjView>('library');
  const playlistId = ref<string | null>(null);
  const search = ref('');
  const sortKey = ref<DjSortKey>('title');
  const ascending = ref(true);
  const creating = ref(false);
  const newName = ref('');
  const renamingPlaylist = ref<{ id: string; name: string } | null>(null);
  const renamingTrack = ref<{ id: string; text: string } | null>(null);
  const menu = ref<{ track: PlayerTrack; x: number; y: number } | null>(null);
  const eqOpen = ref(false);
  const rateOpen = ref(false);
  const keysOpen = ref(false);
  let dragTrackId: string | null = null;
  let dragQueuePosition: number | null = null;

  const currentTrack = computed<PlayerTrack | null>(() => engine.queue[engine.currentIndex] ?? null);
  const currentLength = computed(() => engine.duration || currentTrack.value?.duration || 0);
  const playlist = computed(() => engine.playlists.find((each) => each.id === playlistId.value) ?? null);
  const recent = computed(() => recentTracks(engine.history, options.tracks()));
  // Getters, so a view depends only on what it lists: a new history entry does not re-sort the library.
  const base = computed(() =>
    baseList({
      view: view.value,
      get queue() {
        return engine.queue;
      },
      get history() {
        return engine.history;
      },
      get library() {
        return options.tracks();
      },
      get playlist() {
        return playlist.value;
      },
    }),
  );
  const rows = computed<DjRow[]>(() =>
    visibleRows(view.value, base.value, { search: search.value, sortKey: sortKey.value, ascending: ascending.value }),
  );
  const visibleTracks = computed(() => rows.value.map((row) => row.track));
  const countText = computed(() => (rows.value.length > 0 ? trackCountText(rows.value.length) : ''));
  const viewTitle = computed(() => {
    if (view.value === 'playlist') return playlist.value?.name ?? 'Плейлист';
    return { library: 'Фонотека', queue: 'Очередь', recent: 'Недавние' }[view.value];
  });
  const inLibrary = (id: string) => options.tracks().some((track) => track.id === id);

  function selectView(next: DjView): void {
    view.value = next;
    if (next !== 'playlist') playlistId.value = null;
    menu.value = null;
  }

  function openPlaylist(id: string): void {
    selectView('playlist');
    playlistId.value = id;
  }

  function playRow(row: DjRow): Promise<void> {
    if (view.value === 'queue') return engine.playIndex(row.at);
    return engine.playTracks(visibleTracks.value, row.track.id);
  }

  async function playAll(): Promise<void> {
    if (view.value === 'queue') {
      if (engine.queue.length > 0) await engine.playIndex(0);
      return;
    }
    if (visibleTracks.value.length > 0) await engine.playTracks(visibleTracks.value);
  }

  function playNext(track: PlayerTrack): void {
    engine.enqueue(track, true);
    menu.value = null;
  }

  function addToQueue(track: PlayerTrack): void {
    engine.enqueue(track);
    menu.value = null;
  }

  function removeRow(row: DjRow): void {
    menu.value = null;
    if (view.value === 'queue') engine.removeFromQueue(row.at);
    else if (view.value === 'playlist' && playlistId.value)
      engine.removeTrackFromPlaylist(playlistId.value, row.track.id);
    else if (view.value === 'library') events.removeTrack(row.track.id);
  }

  function togglePlaylistTrack(id: string, track: PlayerTrack): void {
    const target = engine.playlists.find((each) => each.id === id);
    if (!target) return;
    if (target.trackIds.includes(track.id)) engine.removeTrackFromPlaylist(id, track.id);
    else engine.addTrackToPlaylist(id, track.id);
  }

  function startCreate(): void {
    newName.value = NEW_PLAYLIST_NAME;
    creating.value = true;
  }

  function commitCreate(): void {
    if (!creating.value) return;
    creating.value = false;
    const name = newName.value.trim();
    if (name === '') return;
    openPlaylist(engine.createPlaylist(name).id);
  }

  function startRenamePlaylist(id: string, name: string): void {
    renamingPlaylist.value = { id, name };
  }

  function commitRenamePlaylist(): void {
    const editing = renamingPlaylist.value;
    if (!editing) return;
    renamingPlaylist.value = null;
    engine.renamePlaylist(editing.id, editing.name.trim());
  }

  async function deletePlaylist(id: string, name: string): Promise<void> {
    const yes = await options.askConfirm(`Удалить плейлист «${name}»? Треки останутся в фонотеке.`, {
      okLabel: 'Удалить',
      danger: true,
    });
    if (!yes) return;
    engine.deletePlaylist(id);
    if (playlistId.value === id) selectView('library');
  }

  function startRenameTrack(track: PlayerTrack): void {
    menu.value = null;
    renamingTrack.value = { id: track.id, text: track.title };
  }

  function commitRenameTrack(): void {
    const editing = renamingTrack.value;
    if (!editing) return;
    renamingTrack.value = null;
    const title = editing.text.trim();
    const track = options.tracks().find((each) => each.id === editing.id);
    if (title !== '' && title !== track?.title) events.renameTrack(editing.id, title);
  }

  function openMenu(track: PlayerTrack, button: { right: number; bottom: number }): void {
    menu.value = { track, ...trackMenuPosition(button, options.windowSize()) };
  }

  function closePopups(): void {
    eqOpen.value = false;
    rateOpen.value = false;
    keysOpen.value = false;
    menu.value = null;
  }

  function rowDragStart(row: DjRow, data: DragData | null): void {
    dragTrackId = row.track.id;
    dragQueuePosition = view.value === 'queue' ? row.at : null;
    if (!data) return;
    data.setData('text/plain', view.value === 'queue' ? String(row.at) : row.track.id);
    data.effectAllowed = view.value === 'queue' ? 'move' : 'copyMove';
  }

  function rowDrop(row: DjRow, data: DragData | null): void {
    if (view.value !== 'queue') return;
    const from = dragQueuePosition ?? Number.parseInt(data?.getData('text/plain') ?? '', 10);
    dragQueuePosition = null;
    if (Number.isInteger(from)) engine.moveInQueue(from, row.at);
  }

  /** Only ids of library tracks enter a playlist, whatever the drag carried. */
  function playlistDrop(id: string, data: DragData | null): void {
    const trackId = dragTrackId ?? data?.getData('text/plain') ?? '';
    dragTrackId = null;
    if (inLibrary(trackId)) engine.addTrackToPlaylist(id, trackId);
  }

  function dragEnd(): void {
    dragTrackId = null;
    dragQueuePosition = null;
  }

  return {
    engine,
    events,
    view,
    playlistId,
    search,
    sortKey,
    ascending,
    creating,
    newName,
    renamingPlaylist,
    renamingTrack,
    menu,
    eqOpen,
    rateOpen,
    keysOpen,
    currentTrack,
    currentLength,
    playlist,
    recent,
    rows,
    countText,
    viewTitle,
    tracks: options.tracks,
    selectView,
    openPlaylist,
    playRow,
    playAll,
    playNext,
    addToQueue,
    removeRow,
    togglePlaylistTrack,
    startCreate,
    commitCreate,
    cancelCreate: () => (creating.value = false),
    startRenamePlaylist,
    commitRenamePlaylist,
    cancelRenamePlaylist: () => (renamingPlaylist.value = null),
    deletePlaylist,
    startRenameTrack,
    commitRenameTrack,
    cancelRenameTrack: () => (renamingTrack.value = null),
    openMenu,
    closeMenu: () => (menu.value = null),
    closePopups,
    rowDragStart,
    rowDrop,
    playlistDrop,
    dragEnd,
  };
}

export type DjPanel = ReturnType<typeof useDjPanel>;
export const DJ_PANEL_KEY: InjectionKey<DjPanel> = Symbol('dj-panel');
