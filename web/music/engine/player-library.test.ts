import { describe, expect, it, vi } from 'vitest';
import { createPlayerLibrary, nameParts, tagFields, type AudioMeta, type PlayerLibraryOptions } from './player-library';
import { flush, makeEngine, track, tracks } from './testing/engine-harness';

function setup(
  over: Partial<PlayerLibraryOptions> & { stored?: Record<string, unknown>; desktop?: boolean; tags?: AudioMeta } = {},
) {
  let idClock = 1;
  const { engine, storage, audios } = makeEngine({ stored: over.stored, now: () => idClock++ });
  const log = vi.fn();
  const input = { click: vi.fn() };
  const reader = {
    readAudioMeta: vi.fn(async () => over.tags ?? {}),
    readAudioMetaFromPath: vi.fn(async () => over.tags ?? {}),
  };
  const saved = new Map<string, Blob>();
  const mediaStore = {
    saveBlob: vi.fn(async (key: string, blob: Blob) => void saved.set(key, blob)),
    deleteBlob: vi.fn(async (key: string) => void saved.delete(key)),
  };
  const host = {
    pickAudioFiles: vi.fn(async (): Promise<string[] | null> => ['/home/dj/Song.Live.MP3', 'C:\\music\\README']),
    importMedia: vi.fn(async (p: string) => `/data/media/${nameParts(p).title}`),
  };
  const askConfirm = vi.fn(async () => true);
  let clock = 1700000000000;
  let draw = 0;
  const library = createPlayerLibrary({
    music: engine,
    log,
    playerFileInput: { value: input },
    isDesktopHost: () => over.desktop ?? false,
    host,
    mediaStore,
    loadTagReader: async () => reader,
    askConfirm,
    storage,
    now: () => clock,
    random: () => [0.5, 0.25, 0.75][draw++ % 3],
    ...over,
  });
  const tick = () => (clock += 1);
  return { library, engine, storage, log, input, reader, mediaStore, saved, host, askConfirm, audios, tick };
}

const file = (name: string) => new File(['RIFF'], name, { type: 'audio/wav' });

describe('player library: names and tags', () => {
  it.each([
    ['Song.Live.MP3', 'Song.Live', 'mp3'],
    ['README', 'README', 'readme'],
    ['/home/dj/Вальс.flac', 'Вальс', 'flac'],
    ['C:\\music\\a.b.Ogg', 'a.b', 'ogg'],
    ['.hidden', '.hidden', 'hidden'],
    ['', 'track', 'track'],
  ])('%s → %s, %s', (name, title, ext) => {
    expect(nameParts(name)).toEqual({ title, ext });
  });

  it('takes only tag fields that carry a value', () => {
    expect(
      tagFields({ title: '  ', artist: 'Хор', album: '', year: 0, duration: 182.5, cover: 'media://cover-t1' }),
    ).toEqual({
      artist: 'Хор',
      duration: 182.5,
      cover: 'media://cover-t1',
    });
    expect(tagFields({ title: 'Имя', id: 'pt-evil', path: '/etc/passwd' } as AudioMeta)).toEqual({ title: 'Имя' });
    expect(tagFields(null)).toEqual({});
  });
});

describe('player library: loading', () => {
  it('an empty library leaves the queue empty', () => {
    const { library, engine } = setup();
    library.loadPlayerLibrary();
    expect(library.playerTracks).toEqual([]);
    expect(engine.queue).toEqual([]);
  });

  it('a library of 3 becomes the queue in stored order, and nothing plays', () => {
    const { library, engine, audios } = setup({
      stored: { 'tarvelo:player-tracks': tracks(3), 'tarvelo:playlists': [{ id: 'pl-1', name: 'A', trackIds: [] }] },
    });
    library.loadPlayerLibrary();
    expect(engine.queue.map((t) => t.id)).toEqual(['t1', 't2', 't3']);
    expect(engine.isPlaying).toBe(false);
    expect(audios[0].src).toBe('');
    expect(engine.playlists).toHaveLength(1);
  });

  it('stored entries are checked: broken ones dropped, wrong optional fields left out', () => {
    const stored = [
      track(1, { year: '1999' as unknown as number }),
      { id: 't2' },
      'x',
      null,
      { ...track(3), ext: 5, addedAt: 'вчера' },
    ];
    const { library } = setup({ stored: { 'tarvelo:player-tracks': stored } });
    library.loadPlayerLibrary();
    expect(library.playerTracks).toEqual([track(1), { ...track(3), ext: '', addedAt: 0 }]);
  });

  it('an unreadable stored library is empty', () => {
    const { library } = setup({ stored: { 'tarvelo:player-tracks': '{broken' } });
    library.loadPlayerLibrary();
    expect(library.playerTracks).toEqual([]);
  });
});

describe('player library: import', () => {
  it('outside the host, chosen files go to the media store with their tags; the input is cleared', async () => {
    const { library, input, saved, log, storage, engine, reader, tick } = setup({
      tags: { title: 'Из тегов', artist: 'Хор' },
    });
    await library.addPlayerTracks();
    expect(input.click).toHaveBeenCalled();
    const target = { files: [file('Song.Live.MP3'), file('b.wav')], value: 'C:\\fakepath\\Song.Live.MP3' };
    reader.readAudioMeta.mockImplementationOnce(async () => {
      tick();
      return { title: '   ' };
    });
    await library.onPlayerFilesSelected({ target });
    expect(target.value).toBe('');
    const [first, second] = library.playerTracks;
    expect(first).toMatchObject({ title: 'Song.Live', ext: 'mp3', path: `media://${first.id}` });
    expect(first.artist).toBeUndefined();
    expect(second).toMatchObject({ title: 'Из тегов', artist: 'Хор', ext: 'wav' });
    expect(first.id).toMatch(/^pt-1700000000000-[0-9a-z]{1,6}$/);
    expect(second.id).not.toBe(first.id);
    expect([...saved.keys()]).toEqual([first.id, second.id]);
    expect(log).toHaveBeenCalledWith('Добавлено треков в DJ: 2');
    expect(storage.json('tarvelo:player-tracks')).toEqual(library.playerTracks);
    library.loadPlayerLibrary();
    expect(engine.queue).toHaveLength(2);
  });

  it('two imports in the same millisecond still get different ids', async () => {
    const { library } = setup();
    await library.onPlayerFilesSelected({
      target: { files: [file('a.mp3'), file('b.mp3'), file('c.mp3')], value: '' },
    });
    expect(new Set(library.playerTracks.map((t) => t.id)).size).toBe(3);
  });

  it('a file that fails is logged and skipped; the others go on', async () => {
    const { library, mediaStore, log } = setup();
    mediaStore.saveBlob.mockRejectedValueOnce(new Error('диск полон'));
    await library.onPlayerFilesSelected({ target: { files: [file('a.mp3'), file('b.mp3')], value: '' } });
    expect(log).toHaveBeenCalledWith('Не удалось добавить трек a.mp3: диск полон');
    expect(library.playerTracks.map((t) => t.title)).toEqual(['b']);
  });

  it('inside the host, files are copied by the host and their tags arrive later', async () => {
    const { library, host, reader, log, storage } = setup({ desktop: true, tags: { title: 'Песня', year: 2001 } });
    let deliver!: (meta: AudioMeta) => void;
    reader.readAudioMetaFromPath.mockImplementation(() => new Promise((resolve) => (deliver = resolve)));
    await library.addPlayerTracks();
    expect(host.importMedia.mock.calls).toEqual([['/home/dj/Song.Live.MP3'], ['C:\\music\\README']]);
    expect(library.playerTracks.map((t) => [t.title, t.ext, t.path])).toEqual([
      ['Song.Live', 'mp3', '/data/media/Song.Live'],
      ['README', 'readme', '/data/media/README'],
    ]);
    expect(log).toHaveBeenCalledWith('Добавлено треков в DJ: 2');
    await flush();
    expect(reader.readAudioMetaFromPath).toHaveBeenLastCalledWith(
      '/data/media/README',
      library.playerTracks[1].id,
      true,
    );
    deliver({ title: 'Позже', duration: 0 });
    await flush();
    expect(library.playerTracks[1]).toMatchObject({ title: 'Позже' });
    expect(library.playerTracks[1].duration).toBeUndefined();
    expect((storage.json('tarvelo:player-tracks') as { title: string }[])[1].title).toBe('Позже');
  });

  it('inside the host: a failed copy is logged, a failed dialog too, no choice does nothing', async () => {
    const { library, host, log } = setup({ desktop: true });
    host.importMedia.mockRejectedValueOnce(new Error('нет доступа'));
    await library.addPlayerTracks();
    expect(log).toHaveBeenCalledWith('Не удалось добавить трек /home/dj/Song.Live.MP3: нет доступа');
    expect(library.playerTracks).toHaveLength(1);
    host.pickAudioFiles.mockRejectedValueOnce(new Error('диалог упал'));
    await library.addPlayerTracks();
    expect(log).toHaveBeenLastCalledWith('Ошибка выбора файлов: диалог упал');
    host.pickAudioFiles.mockResolvedValueOnce(null);
    log.mockClear();
    await library.addPlayerTracks();
    expect(log).not.toHaveBeenCalled();
  });

  it('tags for a track removed meanwhile are dropped', async () => {
    const { library, reader } = setup({ desktop: true });
    let deliver!: (meta: AudioMeta) => void;
    reader.readAudioMetaFromPath.mockImplementation(() => new Promise((resolve) => (deliver = resolve)));
    await library.addPlayerTracks();
    await flush();
    const ids = library.playerTracks.map((t) => t.id);
    await library.removePlayerTrack(ids[1]);
    deliver({ title: 'Призрак' });
    await flush();
    expect(library.playerTracks.map((t) => t.title)).toEqual(['Song.Live']);
  });
});

describe('player library: rename and removal', () => {
  it('renaming changes the title in the library and in the queue, and logs it', () => {
    const { library, engine, log } = setup({ stored: { 'tarvelo:player-tracks': tracks(2) } });
    library.loadPlayerLibrary();
    library.renamePlayerTrack('t2', 'Первый танец');
    expect(engine.queue[1].title).toBe('Первый танец');
    expect(log).toHaveBeenCalledWith('Трек переименован: Первый танец');
    library.renamePlayerTrack('t9', 'Никто');
    expect(log).toHaveBeenCalledTimes(1);
  });

  it('removal asks first; no leaves everything as it was', async () => {
    const { library, askConfirm } = setup({ stored: { 'tarvelo:player-tracks': tracks(2) } });
    library.loadPlayerLibrary();
    askConfirm.mockResolvedValueOnce(false);
    await library.removePlayerTrack('t1');
    expect(askConfirm).toHaveBeenCalledWith('Удалить «Трек 1» из фонотеки?\nФайл на диске останется.', {
      okLabel: 'Удалить',
      danger: true,
    });
    expect(library.playerTracks).toHaveLength(2);
    await library.removePlayerTrack('t9');
    expect(askConfirm).toHaveBeenLastCalledWith('Удалить «трек» из фонотеки?\nФайл на диске останется.', {
      okLabel: 'Удалить',
      danger: true,
    });
  });

  it('removing the current track while it plays starts the entry taking its place; playlists and stored data follow', async () => {
    const { library, engine, mediaStore, log, storage } = setup({ stored: { 'tarvelo:player-tracks': tracks(3) } });
    library.loadPlayerLibrary();
    const [a, b] = [engine.createPlaylist('A'), engine.createPlaylist('B')];
    for (const id of ['t1', 't2', 't3']) engine.addTrackToPlaylist(a.id, id);
    engine.addTrackToPlaylist(b.id, 't2');
    await engine.playIndex(1);
    await library.removePlayerTrack('t2');
    await flush();
    expect(engine.queue.map((t) => t.id)).toEqual(['t1', 't3']);
    expect(engine).toMatchObject({ currentIndex: 1, isPlaying: true });
    expect(engine.playlists.map((p) => p.trackIds)).toEqual([['t1', 't3'], []]);
    expect(mediaStore.deleteBlob.mock.calls).toEqual([['t2'], ['cover-t2']]);
    expect(storage.json('tarvelo:player-tracks')).toEqual([track(1), track(3)]);
    expect(log).toHaveBeenLastCalledWith('Трек удалён из фонотеки');
  });

  it('a failing media store does not stop the removal', async () => {
    const { library, mediaStore } = setup({ stored: { 'tarvelo:player-tracks': tracks(1) } });
    library.loadPlayerLibrary();
    mediaStore.deleteBlob.mockImplementation(() => {
      throw new Error('нет базы');
    });
    await library.removePlayerTrack('t1');
    expect(library.playerTracks).toEqual([]);
  });
});
