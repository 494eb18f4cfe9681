import { describe, expect, it } from 'vitest';
import { makeEngine } from './testing/engine-harness';
import { readPlaylists } from './playlists';
import { MemoryStorage } from './testing/memory-storage';

describe('playlists', () => {
  function engineAt(time: number) {
    let now = time;
    let draw = 0;
    return makeEngine({ now: () => now++, random: () => [0.123456789, 0.987654321][draw++ % 2] });
  }

  it('are made with an id, a name or "Новый плейлист", and stored whole', () => {
    const { engine, storage } = engineAt(1700000000000);
    const first = engine.createPlaylist('Танцы');
    const second = engine.createPlaylist('');
    expect(first).toEqual({
      id: `pl-1700000000000-${(0.123456789).toString(36).slice(2, 6)}`,
      name: 'Танцы',
      trackIds: [],
    });
    expect(second.name).toBe('Новый плейлист');
    expect(second.id).not.toBe(first.id);
    expect(storage.json('tarvelo:playlists')).toEqual([first, second]);
  });

  it('rename keeps the old name for an empty one; delete drops only an existing playlist', () => {
    const { engine, storage } = engineAt(1);
    const list = engine.createPlaylist('');
    engine.renamePlaylist(list.id, '');
    expect(engine.playlists[0].name).toBe('Новый плейлист');
    engine.renamePlaylist(list.id, 'Ужин');
    expect(engine.playlists[0].name).toBe('Ужин');
    engine.deletePlaylist('pl-none');
    expect(engine.playlists).toHaveLength(1);
    engine.deletePlaylist(list.id);
    expect(engine.playlists).toEqual([]);
    expect(storage.json('tarvelo:playlists')).toEqual([]);
  });

  it('a track is added once, and removed without touching the others', () => {
    const { engine } = engineAt(1);
    const list = engine.createPlaylist('Ужин');
    engine.addTrackToPlaylist(list.id, 't1');
    engine.addTrackToPlaylist(list.id, 't2');
    engine.addTrackToPlaylist(list.id, 't1');
    engine.addTrackToPlaylist('pl-none', 't3');
    expect(engine.playlists[0].trackIds).toEqual(['t1', 't2']);
    engine.removeTrackFromPlaylist(list.id, 't1');
    expect(engine.playlists[0].trackIds).toEqual(['t2']);
  });

  it('loading takes a stored array, checking each entry; anything else leaves the list as it was', () => {
    const stored = [
      { id: 'pl-1', name: 'A', trackIds: ['t1', 5, 't1', 't2'] },
      { id: 7 },
      'x',
      { id: 'pl-2', name: 'B' },
    ];
    const { engine, storage } = makeEngine({ stored: { 'tarvelo:playlists': stored } });
    engine.loadPlaylists();
    expect(engine.playlists).toEqual([
      { id: 'pl-1', name: 'A', trackIds: ['t1', 't2'] },
      { id: 'pl-2', name: 'B', trackIds: [] },
    ]);
    storage.items.set('tarvelo:playlists', '{"not":"a list"}');
    engine.loadPlaylists();
    expect(engine.playlists).toHaveLength(2);
    expect(readPlaylists(new MemoryStorage({ 'tarvelo:playlists': '[oops' }))).toBeNull();
  });
});
