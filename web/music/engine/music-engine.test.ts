import { describe, expect, it } from 'vitest';
import { reactive, watch, nextTick } from 'vue';
import { createMusicEngine } from './music-engine';
import { deferred, FakeAudio } from './testing/fake-audio';
import { addressOf, flush, makeEngine, playingEngine, track, tracks } from './testing/engine-harness';
import { MemoryStorage } from './testing/memory-storage';

describe('music engine: direct playback', () => {
  it('starts with the stored preferences and history, decks ready for cross-origin loading', () => {
    const { engine, audios } = makeEngine({
      stored: { 'tarvelo:player-prefs': { volume: 0.5, repeat: 'all' }, 'tarvelo:player-history': ['t2', 't1'] },
    });
    expect(engine).toMatchObject({
      queue: [],
      currentIndex: -1,
      isPlaying: false,
      volume: 0.5,
      repeat: 'all',
      history: ['t2', 't1'],
      error: null,
    });
    expect(audios.map((a) => [a.preload, a.crossOrigin])).toEqual([
      ['auto', 'anonymous'],
      ['auto', 'anonymous'],
    ]);
  });

  it('playIndex loads the entry on the active deck, builds the graph once and records the history', async () => {
    const { engine, audios, contexts, storage } = makeEngine();
    engine.setQueue(tracks(3));
    await engine.playIndex(1);
    expect(engine).toMatchObject({ currentIndex: 1, isPlaying: true, currentTime: 0, history: ['t2'] });
    expect(audios[0].src).toBe(addressOf('/music/2.mp3'));
    expect(audios[0].volume).toBe(1);
    expect(storage.json('tarvelo:player-history')).toEqual(['t2']);
    await engine.playIndex(2);
    await engine.play();
    expect(contexts).toHaveLength(1);
    expect(engine.history).toEqual(['t3', 't2']);
  });

  it('playIndex outside the queue does nothing', async () => {
    const { engine, audios } = makeEngine();
    engine.setQueue(tracks(2));
    await engine.playIndex(2);
    await engine.playIndex(-1);
    await engine.playIndex(0.5);
    expect(engine.currentIndex).toBe(0);
    expect(audios[0].src).toBe('');
  });

  it('playTracks replaces the queue and starts at the given id, else the first entry', async () => {
    const { engine } = makeEngine();
    await engine.playTracks(tracks(4), 't3');
    expect(engine.currentIndex).toBe(2);
    await engine.playTracks(tracks(4), 'gone');
    expect(engine.currentIndex).toBe(0);
    await engine.playTracks([]);
    expect(engine.queue).toHaveLength(4);
  });

  it('the entry length comes from the element, else the track, else 0', async () => {
    const { engine, audios } = makeEngine();
    engine.setQueue([track(1, { duration: 33 }), track(2)]);
    await engine.playIndex(0);
    expect(engine.duration).toBe(33);
    audios[0].setDuration(61.5);
    expect(engine.duration).toBe(61.5);
    audios[0].setDuration(Number.POSITIVE_INFINITY);
    expect(engine.duration).toBe(33);
    await engine.playIndex(1);
    audios[0].setDuration(Number.NaN);
    expect(engine.duration).toBe(0);
  });

  it('a newer load beats an older one that answers later', async () => {
    const urls = [deferred<string>(), deferred<string>()];
    let call = 0;
    const { engine, audios } = makeEngine({ resolveUrl: () => urls[call++].promise });
    engine.setQueue(tracks(2));
    const older = engine.playIndex(0);
    const newer = engine.playIndex(1);
    urls[1].resolve('http://127.0.0.1:9/2');
    await newer;
    urls[0].resolve('http://127.0.0.1:9/1');
    await older;
    expect(audios[0].src).toBe('http://127.0.0.1:9/2');
    expect(engine).toMatchObject({ currentIndex: 1, isPlaying: true });
  });

  it('an older start cut short by a newer load leaves the newer track playing', async () => {
    const { engine, audios } = makeEngine();
    engine.setQueue(tracks(2));
    const start = deferred();
    audios[0].playAnswers.push(() => start.promise);
    const older = engine.playIndex(0);
    await flush();
    await engine.playIndex(1);
    start.resolve();
    await older;
    expect(engine).toMatchObject({ currentIndex: 1, isPlaying: true, error: null });
    expect(audios[0].paused).toBe(false);
  });

  it('a pause while a track is still loading keeps it from starting', async () => {
    const url = deferred<string>();
    const { engine, audios } = makeEngine({ resolveUrl: () => url.promise });
    engine.setQueue(tracks(1));
    const playing = engine.playIndex(0);
    engine.pause();
    url.resolve('http://127.0.0.1:9/1');
    await playing;
    expect(audios[0].paused).toBe(true);
    expect(engine.isPlaying).toBe(false);
  });

  it('a pause while the start is still pending wins over the start', async () => {
    const { engine, audios } = makeEngine();
    engine.setQueue(tracks(1));
    const start = deferred();
    audios[0].playAnswers.push(() => start.promise);
    const playing = engine.playIndex(0);
    await flush();
    engine.pause();
    start.resolve();
    await playing;
    expect(engine.isPlaying).toBe(false);
  });

  it.each<[string, Partial<Parameters<typeof makeEngine>[0]>, (audio: FakeAudio) => void, string | null, boolean]>([
    [
      'an address that cannot be made',
      { resolveUrl: () => Promise.reject(new Error('нет такого ключа')) },
      () => {},
      'Не удалось открыть файл: нет такого ключа',
      false,
    ],
    ['an empty address', { resolveUrl: async () => '' }, () => {}, 'Пустой путь к треку', false],
    [
      'a refused start',
      {},
      (a) => a.playAnswers.push(() => Promise.reject(new DOMException('play() is not allowed', 'NotAllowedError'))),
      'Не удалось воспроизвести: play() is not allowed',
      false,
    ],
    [
      'a start cut short by a newer load',
      {},
      (a) =>
        a.playAnswers.push(() =>
          Promise.reject(new DOMException('The play() request was interrupted by a new load request.', 'AbortError')),
        ),
      null,
      false,
    ],
  ])('%s: error and isPlaying as told', async (_, options, prepare, error, playing) => {
    const { engine, audios } = makeEngine(options);
    engine.setQueue(tracks(1));
    prepare(audios[0]);
    await engine.playIndex(0);
    expect(engine.error).toBe(error);
    expect(engine.isPlaying).toBe(playing);
    expect(engine.history).toEqual(['t1']);
  });

  it('a direct play that fails stops the track that sounded before', async () => {
    let fail = false;
    const { engine, audios } = makeEngine({
      resolveUrl: async (path) => (fail ? Promise.reject(new Error('нет')) : addressOf(path)),
    });
    engine.setQueue(tracks(2));
    await engine.playIndex(0);
    fail = true;
    await engine.playIndex(1);
    expect(audios[0].paused).toBe(true);
    expect(engine.isPlaying).toBe(false);
  });

  it('an error event of the active deck names its track', async () => {
    const { engine, audios } = await playingEngine(2, { index: 1 });
    audios[1].emit('error');
    expect(engine.error).toBeNull();
    audios[0].emit('error');
    expect(engine.error).toBe('Не удалось прочитать трек: Трек 2');
  });

  it('play resumes the paused deck, or starts the current entry, or entry 0', async () => {
    const { engine, audios } = makeEngine();
    await engine.play();
    expect(engine.isPlaying).toBe(false);
    engine.setQueue(tracks(2));
    await engine.play();
    expect(engine.currentIndex).toBe(0);
    engine.pause();
    expect(audios[0].paused).toBe(true);
    await engine.togglePlay();
    expect(engine).toMatchObject({ isPlaying: true, currentIndex: 0 });
    expect(audios[0].loads).toBe(1);
    await engine.togglePlay();
    expect(engine.isPlaying).toBe(false);
  });

  it('isPlaying follows the active deck’s own play and pause events', async () => {
    const { engine, audios } = await playingEngine(2);
    audios[0].pause();
    expect(engine.isPlaying).toBe(false);
    audios[1].emit('play');
    expect(engine.isPlaying).toBe(false);
    audios[0].emit('play');
    expect(engine.isPlaying).toBe(true);
  });
});

describe('music engine: next, prev and seek', () => {
  it.each<[string, number, 'off' | 'all' | 'one', number, boolean]>([
    ['next in the middle', 1, 'off', 2, true],
    ['next at the last entry with repeat off stops', 2, 'off', 2, false],
    ['next at the last entry with repeat all plays entry 0', 2, 'all', 0, true],
    ['next ignores repeat one', 0, 'one', 1, true],
  ])('%s', async (_, from, repeat, to, playing) => {
    const { engine } = await playingEngine(3, { index: from, stored: { 'tarvelo:player-prefs': { repeat } } });
    await engine.next();
    expect(engine.currentIndex).toBe(to);
    expect(engine.isPlaying).toBe(playing);
  });

  it('next with shuffle draws the entry to play', async () => {
    const { engine } = await playingEngine(4, {
      index: 0,
      random: () => 0.8,
      stored: { 'tarvelo:player-prefs': { shuffle: true } },
    });
    await engine.next();
    expect(engine.currentIndex).toBe(3);
  });

  it('prev 3.5 s into a track goes back to its start', async () => {
    const { engine, audios } = await playingEngine(3, { index: 1 });
    audios[0].reach(3.5);
    await engine.prev();
    expect(engine.currentIndex).toBe(1);
    expect(audios[0].currentTime).toBe(0);
    expect(engine.currentTime).toBe(0);
  });

  it('prev 2 s into the first entry plays the last, whatever the modes', async () => {
    const { engine, audios } = await playingEngine(3, { index: 0 });
    audios[0].reach(2);
    await engine.prev();
    expect(engine.currentIndex).toBe(2);
    expect(audios[0].src).toBe(addressOf('/music/3.mp3'));
    await engine.prev();
    expect(engine.currentIndex).toBe(1);
  });

  it('next and prev on an empty queue do nothing', async () => {
    const { engine, audios } = makeEngine();
    await engine.next();
    await engine.prev();
    expect(audios[0].src).toBe('');
  });

  it.each([
    [100, 60],
    [-5, 0],
    [30.5, 30.5],
    [Number.NaN, 0],
  ])('seek to %s on a 60 s track lands on %s', async (asked, position) => {
    const { engine, audios } = await playingEngine(1, { seconds: 60 });
    engine.seek(asked);
    expect(audios[0].currentTime).toBe(position);
    expect(engine.currentTime).toBe(position);
  });

  it('seek falls back to the entry’s length, and with none lands on 0', async () => {
    const { engine, audios } = makeEngine();
    engine.setQueue([track(1, { duration: 50 }), track(2)]);
    await engine.playIndex(0);
    engine.seek(70);
    expect(audios[0].currentTime).toBe(50);
    await engine.playIndex(1);
    engine.seek(70);
    expect(audios[0].currentTime).toBe(0);
  });
});

describe('music engine: end of a track', () => {
  it('repeat one plays the same entry again', async () => {
    const { engine, audios } = await playingEngine(3, {
      index: 1,
      stored: { 'tarvelo:player-prefs': { repeat: 'one' } },
    });
    audios[0].finish();
    await flush();
    expect(engine).toMatchObject({ currentIndex: 1, isPlaying: true });
  });

  it('otherwise the next entry plays, and at the end of the queue the player stops', async () => {
    const { engine, audios } = await playingEngine(2, { index: 0 });
    audios[0].finish();
    await flush();
    expect(engine).toMatchObject({ currentIndex: 1, isPlaying: true });
    audios[0].finish();
    await flush();
    expect(engine).toMatchObject({ currentIndex: 1, isPlaying: false });
  });

  it('with shuffle on and repeat off playback never stops; a single entry plays again', async () => {
    const { engine, audios } = await playingEngine(1, { stored: { 'tarvelo:player-prefs': { shuffle: true } } });
    audios[0].finish();
    await flush();
    expect(engine).toMatchObject({ currentIndex: 0, isPlaying: true });
    expect(audios[0].paused).toBe(false);
  });

  it('the idle deck’s end changes nothing', async () => {
    const { engine, audios } = await playingEngine(2);
    audios[1].emit('ended');
    await flush();
    expect(engine.currentIndex).toBe(0);
  });
});

describe('music engine: queue editing', () => {
  const ids = (list: { id: string }[]) => list.map((entry) => entry.id);

  it('setQueue keeps the current entry by id, else points at 0, and an empty queue at -1', async () => {
    const { engine } = await playingEngine(3, { index: 1 });
    engine.setQueue([track(9), track(2), track(8)]);
    expect(engine.currentIndex).toBe(1);
    engine.setQueue([track(7), track(6)]);
    expect(engine.currentIndex).toBe(0);
    engine.setQueue([]);
    expect(engine.currentIndex).toBe(-1);
  });

  it('enqueue appends new tracks, skips missing ones, and leaves known ones in place', async () => {
    const { engine } = await playingEngine(3, { index: 1 });
    engine.enqueue([track(4), null, track(1), undefined, track(5)]);
    expect(ids(engine.queue)).toEqual(['t1', 't2', 't3', 't4', 't5']);
    expect(engine.currentIndex).toBe(1);
  });

  it('enqueue next puts a track right after the current one, moving it when already queued', async () => {
    const { engine } = await playingEngine(4, { index: 1 });
    engine.enqueue(track(9), true);
    expect(ids(engine.queue)).toEqual(['t1', 't2', 't9', 't3', 't4']);
    engine.enqueue(track(1), true);
    expect(ids(engine.queue)).toEqual(['t2', 't1', 't9', 't3', 't4']);
    expect(engine.currentIndex).toBe(0);
    engine.enqueue(track(2), true);
    expect(ids(engine.queue)).toEqual(['t2', 't1', 't9', 't3', 't4']);
  });

  it('enqueue next with no current entry appends', () => {
    const { engine } = makeEngine();
    engine.enqueue(track(1), true);
    engine.enqueue(track(2), true);
    expect(ids(engine.queue)).toEqual(['t1', 't2']);
    expect(engine.currentIndex).toBe(-1);
  });

  it.each([
    [0, 3, ['t2', 't3', 't4', 't1', 't5'], 0],
    [3, 0, ['t4', 't1', 't2', 't3', 't5'], 2],
    [1, 4, ['t1', 't3', 't4', 't5', 't2'], 4],
    [2, 2, ['t1', 't2', 't3', 't4', 't5'], 1],
    [0, 5, ['t1', 't2', 't3', 't4', 't5'], 1],
  ])('moveInQueue %s → %s keeps the current entry current', async (from, to, order, current) => {
    const { engine } = await playingEngine(5, { index: 1 });
    engine.moveInQueue(from, to);
    expect(ids(engine.queue)).toEqual(order);
    expect(engine.currentIndex).toBe(current);
  });

  it('the deck keeps following its entry after a move, so its position still shows', async () => {
    const { engine, audios } = await playingEngine(4, { index: 1 });
    engine.moveInQueue(1, 3);
    engine.enqueue(track(9), true);
    engine.removeFromQueue(0);
    audios[0].reach(12);
    expect(engine.currentIndex).toBe(2);
    expect(engine.currentTime).toBe(12);
  });

  it('removeFromQueue before the current entry moves the index down', async () => {
    const { engine } = await playingEngine(4, { index: 2 });
    engine.removeFromQueue(0);
    expect(ids(engine.queue)).toEqual(['t2', 't3', 't4']);
    expect(engine.currentIndex).toBe(1);
    engine.removeFromQueue(2);
    expect(engine.currentIndex).toBe(1);
    engine.removeFromQueue(7);
    expect(engine.queue).toHaveLength(2);
  });

  it('removing the current entry plays the one taking its place, also when paused; the last falls back', async () => {
    const { engine, audios } = await playingEngine(3, { index: 1 });
    engine.pause();
    engine.removeFromQueue(1);
    await flush();
    expect(engine).toMatchObject({ currentIndex: 1, isPlaying: true });
    expect(audios[0].src).toBe(addressOf('/music/3.mp3'));
    engine.removeFromQueue(1);
    await flush();
    expect(engine).toMatchObject({ currentIndex: 0, isPlaying: true });
    engine.removeFromQueue(0);
    expect(engine).toMatchObject({ currentIndex: -1, isPlaying: false });
    expect(audios[0].paused).toBe(true);
  });

  it('setLibrary hands changed fields to matching queue entries', () => {
    const { engine } = makeEngine();
    engine.setQueue(tracks(2));
    engine.setLibrary([track(2, { title: 'Новое имя', artist: 'Хор' }), track(7)]);
    expect(engine.queue.map((entry) => entry.title)).toEqual(['Трек 1', 'Новое имя']);
    expect(engine.queue[1].artist).toBe('Хор');
  });
});

describe('music engine: settings', () => {
  it('every setter stores the whole preference record', () => {
    const { engine, storage } = makeEngine();
    engine.setVolume(1.7);
    engine.setMuted(true);
    engine.cycleRepeat();
    engine.toggleShuffle();
    engine.setCrossfade(20);
    engine.setRate(0.754);
    expect(storage.json('tarvelo:player-prefs')).toMatchObject({
      volume: 1,
      muted: true,
      repeat: 'all',
      shuffle: true,
      crossfade: 12,
      rate: 0.75,
    });
    engine.cycleRepeat();
    engine.cycleRepeat();
    expect(engine.repeat).toBe('off');
    engine.setVolume(Number.NaN);
    expect(engine.volume).toBe(1);
  });

  it('a full storage loses the write but keeps the state', () => {
    const { engine, storage } = makeEngine();
    storage.full = true;
    engine.setVolume(0.2);
    engine.toggleShuffle();
    expect(engine).toMatchObject({ volume: 0.2, shuffle: true });
    expect(storage.items.has('tarvelo:player-prefs')).toBe(false);
  });

  it('the rate goes to both decks', () => {
    const { engine, audios } = makeEngine();
    engine.setRate(1.25);
    expect(audios.map((a) => a.playbackRate)).toEqual([1.25, 1.25]);
  });

  it('with the graph the volume drives the master gain; muted is 0', async () => {
    const { engine, contexts } = await playingEngine(1);
    const master = contexts[0].gains[0].gain;
    expect(master.value).toBe(0.8);
    engine.setVolume(0.25);
    expect(master.value).toBe(0.25);
    engine.setMuted(true);
    expect(master.value).toBe(0);
  });
});

describe('music engine: equaliser', () => {
  it('a band change is held to ±12 dB and marks the curve as custom; a bad band is ignored', async () => {
    const { engine, contexts } = await playingEngine(1, { stored: { 'tarvelo:player-prefs': { eqEnabled: true } } });
    engine.setEqGain(0, 15);
    engine.setEqGain(3, -20);
    engine.setEqGain(10, 5);
    engine.setEqGain(-1, 5);
    engine.setEqGain(1.5, 5);
    engine.setEqGain(2, Number.NaN);
    expect(engine.eqGains).toEqual([12, 0, 0, -12, 0, 0, 0, 0, 0, 0]);
    expect(engine.eqPreset).toBe('Свой');
    expect(contexts[0].filters.map((f) => f.gain.value)).toEqual([12, 0, 0, -12, 0, 0, 0, 0, 0, 0]);
  });

  it('the filters are peaking, at the band centres with Q 1.1, chained in band order', async () => {
    const { contexts } = await playingEngine(1);
    const [context] = contexts;
    expect(context.filters.map((f) => [f.type, f.frequency.value, f.Q.value])).toEqual(
      [31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000].map((hz) => ['peaking', hz, 1.1]),
    );
    context.filters.slice(0, -1).forEach((filter, band) => expect(filter.outputs).toEqual([context.filters[band + 1]]));
    expect(context.filters[9].outputs).toEqual([context.analysers[0]]);
    expect(context.analysers[0].outputs).toEqual([context.gains[0]]);
    expect(context.gains[0].outputs).toEqual([context.destination]);
    expect(context.analysers[0]).toMatchObject({
      fftSize: 1024,
      smoothingTimeConstant: 0.8,
      minDecibels: -90,
      maxDecibels: -12,
    });
  });

  it('changes made while it is off are kept and take effect when it is switched on', async () => {
    const { engine, contexts, storage } = await playingEngine(1);
    engine.applyEqPreset('Бас-буст');
    engine.setEqGain(9, 4);
    const gains = () => contexts[0].filters.map((f) => f.gain.value);
    expect(gains()).toEqual([0, 0, 0, 0, 0, 0, 0, 0, 0, 0]);
    engine.setEqEnabled(true);
    expect(gains()).toEqual([9, 8, 6, 3, 0, 0, 0, 0, 0, 4]);
    expect(storage.json('tarvelo:player-prefs')).toMatchObject({
      eqEnabled: true,
      eqPreset: 'Свой',
      eqGains: [9, 8, 6, 3, 0, 0, 0, 0, 0, 4],
    });
  });

  it('a preset sets every band and its name; "Свой" and unknown names do nothing', () => {
    const { engine } = makeEngine();
    engine.applyEqPreset('Рок');
    expect(engine).toMatchObject({ eqPreset: 'Рок', eqGains: [5, 4, 3, 1, -1, -1, 1, 2, 3, 4] });
    engine.applyEqPreset('Свой');
    engine.applyEqPreset('Металл');
    expect(engine.eqPreset).toBe('Рок');
  });
});

describe('music engine: data and teardown', () => {
  it('getSpectrum refills one 512-byte buffer and resumes a suspended context; null without the graph', async () => {
    const { engine, contexts } = makeEngine();
    expect(engine.getSpectrum()).toBeNull();
    expect(engine.getAnalyser()).toBeNull();
    engine.setQueue(tracks(1));
    await engine.playIndex(0);
    const [context] = contexts;
    context.analysers[0].level = 200;
    context.state = 'suspended';
    const first = engine.getSpectrum();
    context.analysers[0].level = 10;
    const second = engine.getSpectrum();
    expect(second).toBe(first);
    expect(second).toHaveLength(512);
    expect(second![0]).toBe(10);
    expect(context.state).toBe('running');
  });

  it('dispose stops and empties both decks, drops their listeners and closes the context', async () => {
    const { engine, audios, contexts } = await playingEngine(2);
    engine.dispose();
    expect(audios.map((a) => [a.paused, a.src, a.listenerCount()])).toEqual([
      [true, '', 0],
      [true, '', 0],
    ]);
    expect(contexts[0].state).toBe('closed');
    expect(engine.getSpectrum()).toBeNull();
    await engine.play();
    expect(audios[0].src).toBe('');
  });

  it('under a reactive wrapper every change is seen', async () => {
    const seen: boolean[] = [];
    const engine = createMusicEngine({
      reactive,
      storage: new MemoryStorage(),
      createAudio: () => new FakeAudio(),
      createContext: () => {
        throw new Error('none');
      },
      resolveUrl: async (path) => path,
      releaseUrl: () => {},
    });
    watch(
      () => engine.isPlaying,
      (playing) => seen.push(playing),
    );
    engine.setQueue(tracks(2));
    await engine.playIndex(0);
    await nextTick();
    engine.moveInQueue(0, 1);
    expect(engine.currentIndex).toBe(1);
    engine.pause();
    await nextTick();
    expect(seen).toEqual([true, false]);
  });
});
