import { describe, expect, it } from 'vitest';
import { deferred } from './testing/fake-audio';
import { addressOf, flush, makeEngine, playingEngine, track, type HarnessOptions } from './testing/engine-harness';

const prefs = (values: Record<string, unknown>): HarnessOptions => ({ stored: { 'tarvelo:player-prefs': values } });

/** A crossfade started from entry 0 whose incoming track's address answers only when the test says. */
async function crossfadeStillLoading(count: number) {
  const url = deferred<string>();
  let calls = 0;
  const harness = await playingEngine(count, {
    resolveUrl: async (path) => (++calls === 2 ? url.promise : addressOf(path)),
  });
  harness.audios[0].reach(97);
  await flush();
  return { ...harness, url };
}

describe('automatic crossfade: when it starts', () => {
  it.each<[string, HarnessOptions, number, number, boolean]>([
    ['time left equal to the crossfade', {}, 3, 96, true],
    ['time left longer than the crossfade', {}, 3, 95.9, false],
    ['0.05 s or less left', {}, 3, 99.96, false],
    ['crossfade of 0.5 s', prefs({ crossfade: 0.5 }), 3, 99.7, false],
    ['repeat one', prefs({ repeat: 'one' }), 3, 97, false],
    ['shuffle with one entry', prefs({ shuffle: true }), 1, 97, false],
    ['the last entry with repeat off', {}, 1, 97, false],
    ['the last entry with repeat all', prefs({ repeat: 'all' }), 2, 97, true],
    ['rate 2: 7 s of track is 3.5 s of time', prefs({ rate: 2 }), 3, 93, true],
    ['rate 1: 7 s of track is too early', {}, 3, 93, false],
    ['rate 0.5: 3 s of track is 6 s of time', prefs({ rate: 0.5 }), 3, 97, false],
  ])('%s: %s', async (_, options, count, position, starts) => {
    const { engine, audios } = await playingEngine(count, options);
    audios[0].reach(position);
    await flush();
    expect(audios[1].src !== '').toBe(starts);
    expect(engine.currentIndex).toBe(starts ? 1 : 0);
  });

  it('a paused track moved near its end does not start the next one', async () => {
    const { engine, audios } = await playingEngine(2);
    engine.pause();
    engine.seek(98);
    audios[0].reach(98);
    await flush();
    expect(audios[1].src).toBe('');
    expect(engine).toMatchObject({ currentIndex: 0, isPlaying: false });
  });

  it('the idle deck’s time never starts one', async () => {
    const { audios } = await playingEngine(2);
    audios[1].duration = 100;
    audios[1].reach(97);
    await flush();
    expect(audios[1].src).toBe('');
  });

  it('with crossfade 0.5 s the next track starts only at the end', async () => {
    const { engine, audios } = await playingEngine(2, prefs({ crossfade: 0.5 }));
    audios[0].reach(99.8);
    await flush();
    expect(engine.currentIndex).toBe(0);
    audios[0].finish();
    await flush();
    expect(engine.currentIndex).toBe(1);
    expect(audios[0].src).toBe(addressOf('/music/2.mp3'));
  });
});

describe('automatic crossfade: the fade', () => {
  it('ramps both deck gains over the crossfade from the context’s present time, then swaps on the backstop timer', async () => {
    const { engine, audios, contexts, page, deckGain } = await playingEngine(2);
    contexts[0].currentTime = 50;
    audios[0].reach(96);
    await flush();
    expect(engine).toMatchObject({ currentIndex: 1, currentTime: 0, history: ['t2', 't1'] });
    const [out, into] = [deckGain(0), deckGain(1)];
    expect(out.log.slice(-3)).toEqual([
      { kind: 'cancel', time: 50 },
      { kind: 'set', value: 1, time: 50 },
      { kind: 'ramp', value: 0, time: 54 },
    ]);
    expect(into.log.slice(-3)).toEqual([
      { kind: 'cancel', time: 50 },
      { kind: 'set', value: 0, time: 50 },
      { kind: 'ramp', value: 1, time: 54 },
    ]);
    for (const t of [50, 51, 52.5, 53.9, 54]) expect(out.valueAt(t) + into.valueAt(t)).toBeCloseTo(1, 9);
    expect(out.valueAt(52)).toBeCloseTo(0.5, 9);

    // The mixer moving the volume mid-fade leaves the ramps alone.
    engine.setVolume(0.3);
    expect(out.valueAt(52)).toBeCloseTo(0.5, 9);

    page.advance(4149);
    expect(audios[0].paused).toBe(false);
    // The outgoing deck's own pause and end, and its time, change nothing while the fade runs.
    audios[0].pause();
    audios[0].emit('ended');
    audios[1].setDuration(200);
    audios[1].reach(2);
    expect(engine).toMatchObject({ isPlaying: true, currentIndex: 1, duration: 200, currentTime: 2 });
    expect(deckGain(1).value).toBe(0);

    page.advance(1);
    expect(out.value).toBe(0);
    expect(into.value).toBe(1);
    expect(page.pendingTimers).toBe(0);
    expect(page.visibilityListenerCount).toBe(0);
    // The incoming deck is the active one now: its pause is the player's.
    audios[1].pause();
    expect(engine.isPlaying).toBe(false);
  });

  it('hiding the page completes a running crossfade at once', async () => {
    const { engine, audios, page, deckGain } = await playingEngine(2);
    audios[0].reach(97);
    await flush();
    page.advance(1000);
    page.setHidden(true);
    expect(audios[0].paused).toBe(true);
    expect(deckGain(1).value).toBe(1);
    expect(engine.isPlaying).toBe(true);
    expect(page.pendingTimers).toBe(0);
  });

  it('a page already hidden when the track has loaded switches without a fade', async () => {
    const { audios, page, deckGain } = await playingEngine(2);
    page.isHidden = true;
    audios[0].reach(97);
    await flush();
    expect(audios[0].paused).toBe(true);
    expect(deckGain(0).log.some((event) => event.kind === 'ramp')).toBe(false);
  });

  it('lowering the crossfade to 0 while the incoming track loads switches at once when it has loaded', async () => {
    const { engine, audios, page, url } = await crossfadeStillLoading(2);
    engine.setCrossfade(0);
    url.resolve(addressOf('/music/2.mp3'));
    await flush();
    expect(audios[0].paused).toBe(true);
    expect(audios[1].paused).toBe(false);
    expect(page.pendingTimers).toBe(0);
  });

  it('a track shorter than the fade that ended before the swap moves on at the swap', async () => {
    const { engine, audios, page } = await playingEngine(3);
    audios[0].reach(97);
    await flush();
    audios[1].setDuration(2);
    audios[1].finish();
    await flush();
    expect(engine.currentIndex).toBe(1);
    page.advance(4150);
    await flush();
    expect(engine).toMatchObject({ currentIndex: 2, isPlaying: true });
    expect(audios[1].src).toBe(addressOf('/music/3.mp3'));
  });

  it('a failed incoming load keeps the old track playing; at its end the entry after the target follows', async () => {
    let calls = 0;
    const { engine, audios, page } = await playingEngine(3, {
      resolveUrl: async (path) => (++calls === 2 ? Promise.reject(new Error('файл пропал')) : addressOf(path)),
    });
    audios[0].reach(97);
    await flush();
    expect(engine).toMatchObject({ currentIndex: 1, isPlaying: true, error: 'Не удалось открыть файл: файл пропал' });
    expect(audios[0].paused).toBe(false);
    audios[0].reach(98);
    expect(engine.currentTime).toBe(0);
    expect(page.pendingTimers).toBe(0);
    audios[0].finish();
    await flush();
    expect(engine.currentIndex).toBe(2);
    expect(audios[0].src).toBe(addressOf('/music/3.mp3'));
  });

  it('a second crossfade cannot start while one runs', async () => {
    const { audios, contexts } = await playingEngine(3);
    audios[0].reach(97);
    await flush();
    const sources = audios[1].src;
    audios[0].reach(98);
    audios[1].duration = 100;
    audios[1].reach(98);
    await flush();
    expect(audios[1].src).toBe(sources);
    expect(contexts).toHaveLength(1);
  });
});

describe('direct operations during a crossfade finish it first', () => {
  it.each<[string, (e: Awaited<ReturnType<typeof playingEngine>>['engine']) => unknown, number, boolean]>([
    ['pause', (e) => e.pause(), 1, false],
    ['seek', (e) => e.seek(10), 1, true],
    ['play', (e) => e.play(), 1, true],
    ['next', (e) => e.next(), 2, true],
    ['playIndex', (e) => e.playIndex(0), 0, true],
    ['setQueue', (e) => e.setQueue([...e.queue].reverse()), 1, true],
  ])('%s', async (_, operate, index, playing) => {
    const { engine, audios, page, deckGain } = await playingEngine(3);
    audios[1].duration = 100;
    audios[0].reach(97);
    await flush();
    page.advance(1000);
    await operate(engine);
    await flush();
    expect(audios[0].paused).toBe(true);
    expect(deckGain(0).value).toBe(0);
    expect(deckGain(1).value).toBe(1);
    expect(deckGain(1).log.at(-2)).toEqual({ kind: 'cancel', time: 0 });
    expect(page.pendingTimers).toBe(0);
    expect(engine.currentIndex).toBe(index);
    expect(engine.isPlaying).toBe(playing);
    expect(audios[1].paused).toBe(!playing);
  });

  it('while the incoming track still loads: it becomes the active deck and starts when loaded', async () => {
    const { engine, audios, url } = await crossfadeStillLoading(2);
    engine.seek(0);
    expect(audios[0].paused).toBe(true);
    url.resolve(addressOf('/music/2.mp3'));
    await flush();
    expect(audios[1].paused).toBe(false);
    expect(engine).toMatchObject({ currentIndex: 1, isPlaying: true });
  });

  it('while the incoming track still loads and then fails: the player says it stopped', async () => {
    const { engine, url } = await crossfadeStillLoading(2);
    engine.seek(0);
    url.reject(new Error('нет файла'));
    await flush();
    expect(engine.isPlaying).toBe(false);
  });
});

it('disposing during a crossfade stops its timer and its load', async () => {
  const { engine, audios, page, url } = await crossfadeStillLoading(2);
  engine.dispose();
  url.resolve(addressOf('/music/2.mp3'));
  await flush();
  expect(audios[1].src).toBe('');
  expect(page.pendingTimers + page.pendingFrames + page.visibilityListenerCount).toBe(0);
  const fading = await playingEngine(2, { graph: false });
  fading.audios[0].reach(97);
  await flush();
  expect(fading.page.pendingTimers + fading.page.pendingFrames).toBe(2);
  fading.engine.dispose();
  expect(fading.page.pendingTimers + fading.page.pendingFrames + fading.page.visibilityListenerCount).toBe(0);
});

describe('the path without an audio graph', () => {
  it('decks play on their own volume: volume × fade, 0 when muted; no spectrum', async () => {
    const { engine, audios, contexts } = await playingEngine(2, { graph: false });
    expect(contexts).toHaveLength(0);
    expect(audios.map((a) => a.volume)).toEqual([0.8, 0]);
    engine.setVolume(0.5);
    expect(audios[0].volume).toBe(0.5);
    engine.setMuted(true);
    expect(audios[0].volume).toBe(0);
    expect(engine.getSpectrum()).toBeNull();
    expect(engine.getAnalyser()).toBeNull();
  });

  it('before the first playback the decks carry the level too', () => {
    const { audios } = makeEngine();
    expect(audios.map((a) => a.volume)).toEqual([0, 0]);
  });

  it('crossfades on animation frames and swaps when the fade reaches 1', async () => {
    const { engine, audios, page } = await playingEngine(2, {
      graph: false,
      stored: { 'tarvelo:player-prefs': { volume: 1 } },
    });
    audios[0].reach(97);
    await flush();
    page.frame(1000);
    expect(audios[0].volume).toBeCloseTo(0.75, 9);
    expect(audios[1].volume).toBeCloseTo(0.25, 9);
    page.frame(1000);
    expect(audios[0].volume + audios[1].volume).toBeCloseTo(1, 9);
    page.frame(2000);
    expect(audios[0].paused).toBe(true);
    expect(audios.map((a) => a.volume)).toEqual([0, 1]);
    expect(page.pendingFrames).toBe(0);
    expect(page.pendingTimers).toBe(0);
    expect(engine.isPlaying).toBe(true);
  });

  it('a graph that fails half-way is dropped and tried again on the next playback', async () => {
    let attempt = 0;
    const { FakeAudioContext } = await import('./testing/fake-audio-context');
    const made: InstanceType<typeof FakeAudioContext>[] = [];
    const { engine, audios } = makeEngine({
      createContext: () => {
        const context = new FakeAudioContext(++attempt === 1 ? 'createBiquadFilter' : undefined);
        made.push(context);
        return context as unknown as AudioContext;
      },
    });
    engine.setQueue([track(1), track(2)]);
    await engine.playIndex(0);
    expect(made[0].state).toBe('closed');
    expect(made[0].analysers[0].disconnected).toBe(true);
    expect(audios[0].volume).toBe(0.8);
    expect(engine.getSpectrum()).toBeNull();
    await engine.playIndex(1);
    expect(made).toHaveLength(2);
    expect(engine.getSpectrum()).not.toBeNull();
    expect(audios[0].volume).toBe(1);
  });
});
