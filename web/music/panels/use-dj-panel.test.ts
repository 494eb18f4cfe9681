import { describe, expect, test, vi } from 'vitest';
import { reactive } from 'vue';
import { makeEngine, track } from '../engine/testing/engine-harness';
import type { PlayerTrack } from '../engine/player-track';
import { useDjPanel, type DjPanelEvents } from './use-dj-panel';

const library: PlayerTrack[] = [
  track(1, { title: 'Ветер', artist: 'Вега' }),
  track(2, { title: 'Гроза', artist: 'Альфа' }),
  track(3, { title: 'Дождь', artist: 'Бета' }),
  track(4, { title: 'Луна', artist: 'Альфа' }),
];

function panel(answer = true) {
  const harness = makeEngine({ reactive: (state) => reactive(state) });
  const events: DjPanelEvents = {
    addTracks: vi.fn(),
    removeTrack: vi.fn(),
    renameTrack: vi.fn(),
    volume: vi.fn(),
    toggleMute: vi.fn(),
  };
  const askConfirm = vi.fn(async () => answer);
  const dj = useDjPanel({
    engine: harness.engine,
    tracks: () => library,
    events,
    askConfirm,
    windowSize: () => ({ width: 1200, height: 800 }),
  });
  return { ...harness, dj, events, askConfirm };
}

const data = (text = '') => {
  const store = { text };
  return {
    setData: (_: string, value: string) => void (store.text = value),
    getData: () => store.text,
    effectAllowed: '',
    store,
  };
};

describe('the DJ panel', () => {
  test('double-clicking the third track of a library sorted by artist queues the sorted list and starts at that track', async () => {
    const { dj, engine } = panel();
    dj.sortKey.value = 'artist';
    const third = dj.rows.value[2];
    expect(third.track.title).toBe('Дождь');
    await dj.playRow(third);
    expect(engine.queue.map((t) => t.title)).toEqual(['Гроза', 'Луна', 'Дождь', 'Ветер']);
    expect([engine.currentIndex, engine.isPlaying]).toEqual([2, true]);
  });

  test('in the queue view a row plays its own queue position, also for a track queued twice', async () => {
    const { dj, engine } = panel();
    engine.setQueue([library[0], library[1], library[0]]);
    dj.selectView('queue');
    await dj.playRow(dj.rows.value[2]);
    expect(engine.currentIndex).toBe(2);
  });

  test('"Играть всё" plays the visible list, or the queue from its start in the queue view', async () => {
    const { dj, engine } = panel();
    dj.search.value = 'альфа';
    await dj.playAll();
    expect(engine.queue.map((t) => t.title)).toEqual(['Гроза', 'Луна']);
    engine.enqueue(library[2]);
    dj.selectView('queue');
    await engine.playIndex(2);
    await dj.playAll();
    expect(engine.currentIndex).toBe(0);
  });

  test('"Недавние" lists the tracks the engine played, newest first, and "Играть всё" plays them in that order', async () => {
    const { dj, engine } = panel();
    engine.setQueue(library);
    for (const at of [0, 2, 1, 2]) await engine.playIndex(at);
    dj.selectView('recent');
    expect(dj.rows.value.map((row) => row.track.title)).toEqual(['Дождь', 'Гроза', 'Ветер']);
    await dj.playAll();
    expect(engine.queue.map((t) => t.title)).toEqual(['Дождь', 'Гроза', 'Ветер']);
    expect(engine.currentIndex).toBe(0);
  });

  test('removal by view: the queue entry, the playlist entry, the library asks the page; the recent view offers none', () => {
    const { dj, engine, events } = panel();
    engine.setQueue(library);
    dj.selectView('queue');
    dj.removeRow(dj.rows.value[1]);
    expect(engine.queue.map((t) => t.id)).toEqual(['t1', 't3', 't4']);
    const list = engine.createPlaylist('Вечер');
    engine.addTrackToPlaylist(list.id, 't2');
    dj.openPlaylist(list.id);
    dj.removeRow(dj.rows.value[0]);
    expect(engine.playlists[0].trackIds).toEqual([]);
    dj.selectView('library');
    dj.removeRow(dj.rows.value[0]);
    expect(events.removeTrack).toHaveBeenCalledWith('t1');
    engine.history.unshift('t3');
    dj.selectView('recent');
    dj.removeRow(dj.rows.value[0]);
    expect(events.removeTrack).toHaveBeenCalledTimes(1);
  });

  test('a library row dropped on a playlist adds its id once; a queue drag adds only library tracks', () => {
    const { dj, engine } = panel();
    const list = engine.createPlaylist('Танцы');
    const drag = data();
    dj.rowDragStart(dj.rows.value[0], drag);
    expect([drag.store.text, drag.effectAllowed]).toEqual(['t1', 'copyMove']);
    dj.playlistDrop(list.id, drag);
    dj.rowDragStart(dj.rows.value[0], drag);
    dj.playlistDrop(list.id, drag);
    expect(engine.playlists[0].trackIds).toEqual(['t1']);
    dj.playlistDrop(list.id, data('t-unknown'));
    dj.playlistDrop(list.id, data('0'));
    expect(engine.playlists[0].trackIds).toEqual(['t1']);
  });

  test('dragging within the queue moves the entry by position and carries the position as text', () => {
    const { dj, engine } = panel();
    engine.setQueue(library);
    dj.selectView('queue');
    const drag = data();
    dj.rowDragStart(dj.rows.value[0], drag);
    expect([drag.store.text, drag.effectAllowed]).toEqual(['0', 'move']);
    dj.rowDrop(dj.rows.value[2], drag);
    expect(engine.queue.map((t) => t.id)).toEqual(['t2', 't3', 't1', 't4']);
    dj.dragEnd();
    dj.rowDrop(dj.rows.value[0], data('3'));
    expect(engine.queue.map((t) => t.id)).toEqual(['t4', 't2', 't3', 't1']);
  });

  test('creating a playlist: a blank name just closes, a name opens the new playlist; committing twice creates one', () => {
    const { dj, engine } = panel();
    dj.startCreate();
    expect(dj.newName.value).toBe('Новый плейлист');
    dj.newName.value = '   ';
    dj.commitCreate();
    expect([dj.creating.value, engine.playlists.length]).toEqual([false, 0]);
    dj.startCreate();
    dj.newName.value = '  Свадьба ';
    dj.commitCreate();
    dj.commitCreate();
    expect(engine.playlists.map((p) => p.name)).toEqual(['Свадьба']);
    expect([dj.view.value, dj.viewTitle.value]).toEqual(['playlist', 'Свадьба']);
  });

  test('deleting the open playlist asks first and returns to the library; a no keeps it', async () => {
    const { dj, engine, askConfirm } = panel(false);
    const list = engine.createPlaylist('Фон');
    dj.openPlaylist(list.id);
    await dj.deletePlaylist(list.id, list.name);
    expect(engine.playlists).toHaveLength(1);
    expect(askConfirm).toHaveBeenCalledWith('Удалить плейлист «Фон»? Треки останутся в фонотеке.', {
      okLabel: 'Удалить',
      danger: true,
    });
    askConfirm.mockResolvedValue(true);
    await dj.deletePlaylist(list.id, list.name);
    expect([engine.playlists.length, dj.view.value, dj.viewTitle.value]).toEqual([0, 'library', 'Фонотека']);
  });

  test('renaming a track sends only a trimmed, changed, non-empty title', () => {
    const { dj, events } = panel();
    for (const text of ['  ', ' Ветер ', ' Буря ']) {
      dj.startRenameTrack(library[0]);
      dj.renamingTrack.value!.text = text;
      dj.commitRenameTrack();
    }
    expect(events.renameTrack).toHaveBeenCalledTimes(1);
    expect(events.renameTrack).toHaveBeenCalledWith('t1', 'Буря');
  });

  test('the menu toggles a track in a playlist; Escape closes the menu and every pop-up', () => {
    const { dj, engine } = panel();
    const list = engine.createPlaylist('Медляки');
    dj.openMenu(library[1], { right: 500, bottom: 300 });
    dj.togglePlaylistTrack(list.id, library[1]);
    expect(engine.playlists[0].trackIds).toEqual(['t2']);
    dj.togglePlaylistTrack(list.id, library[1]);
    expect(engine.playlists[0].trackIds).toEqual([]);
    dj.eqOpen.value = dj.rateOpen.value = dj.keysOpen.value = true;
    dj.closePopups();
    expect([dj.menu.value, dj.eqOpen.value, dj.rateOpen.value, dj.keysOpen.value]).toEqual([null, false, false, false]);
  });

  test('the count shows only for a list that is not empty', () => {
    const { dj } = panel();
    expect(dj.countText.value).toBe('4 трека');
    dj.search.value = 'луна';
    expect(dj.countText.value).toBe('1 трек');
    dj.search.value = 'ничего';
    expect(dj.countText.value).toBe('');
  });
});

test('the library view is not sorted again when only the queue or the history changes', async () => {
  const { dj, engine } = panel();
  const sort = vi.spyOn(Array.prototype, 'sort');
  expect(dj.rows.value).toHaveLength(4);
  sort.mockClear();
  await engine.playTracks(library.slice(0, 2));
  expect(dj.rows.value).toHaveLength(4);
  expect(sort).not.toHaveBeenCalled();
  sort.mockRestore();
});
