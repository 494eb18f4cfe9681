import { isDesktopHost } from '../../core/host/host-commands';
import { releaseMediaUrl, resolveMediaUrl } from '../../core/media/media-url';
import {
  applyFilterGains,
  buildAudioGraph,
  disconnectGraph,
  rampCrossfade,
  setDeckFade,
  setMasterLevel,
  type AudioGraph,
} from './audio-graph';
import { runCrossfadeFade } from './crossfade-fade';
import {
  createDeck,
  emptyDeck,
  loadDeck,
  messageOf,
  restartDeck,
  startDeck,
  type DeckElement,
  type LoadOutcome,
} from './deck';
import { nextEntry } from './next-entry';
import { browserPage, type PageEnvironment } from './page-environment';
import { readPlayHistory, withPlayed, writePlayHistory } from './play-history';
import type { MusicEngine, MusicEngineState } from './music-engine-types';
import { playerSettingsMembers } from './player-settings';
import { readPlayerPrefs } from './player-prefs';
import type { PlayerTrack } from './player-track';
import { playlistMembers } from './playlists';
import { enqueued, moved, type EnqueueInput } from './queue-edits';
import { held, pageStorage, type KeyValueStorage } from './stored-json';
import { watchForStalls, type StallClock } from './stall-watch';
import { browserPeakSource, createPeakCache, DEFAULT_PEAK_BUCKETS, type PeakSource } from './waveform-peaks';

export type { MusicEngine, MusicEngineState } from './music-engine-types';

export interface MusicEngineOptions {
  createAudio?: () => DeckElement;
  /** Throwing, or a missing Web Audio, leaves the decks on their own element volume. */
  createContext?: () => AudioContext;
  storage?: KeyValueStorage | null;
  resolveUrl?: (path: string) => Promise<string>;
  releaseUrl?: (url: string) => void;
  peaks?: PeakSource;
  page?: PageEnvironment;
  /** The timers of the watch for stalled decks; the page's own by default. */
  stallClock?: StallClock;
  random?: () => number;
  now?: () => number;
  /** Wraps the engine object so its members are observable (a store passes Vue's `reactive`). */
  reactive?: (state: object) => object;
}

/** Crossfades shorter than this change tracks only at their end. */
export const MIN_AUTO_CROSSFADE_S = 0.5;
/** A crossfade lowered to this or less while its track loaded switches at once. */
export const INSTANT_SWITCH_S = 0.2;
export const MIN_TIME_LEFT_S = 0.05;
/** `prev` past this point of a track goes back to its start instead. */
export const RESTART_AFTER_S = 3;

interface CrossfadeRun {
  outgoing: number;
  incoming: number;
  /** The incoming load has come back; until then its element may still report its old track. */
  loaded: boolean;
  stopFade: (() => void) | null;
}

const DECK_EVENTS = ['play', 'pause', 'ended', 'timeupdate', 'loadedmetadata', 'error'] as const;

/** Runs a call whose failure the player does not report (pausing, closing, resuming). */
function quietly(run: () => unknown): void {
  try {
    const result = run();
    if (result instanceof Promise) result.catch(() => {});
  } catch {
    // Ignored on purpose.
  }
}

const finitePositive = (value: number) => Number.isFinite(value) && value > 0;

export function createMusicEngine(options: MusicEngineOptions = {}): MusicEngine {
  const storage = options.storage !== undefined ? options.storage : pageStorage();
  const page = options.page ?? browserPage();
  const random = options.random ?? Math.random;
  const now = options.now ?? Date.now;
  const resolveUrl =
    options.resolveUrl ?? ((path: string) => resolveMediaUrl(path, { desktopHost: isDesktopHost(), pin: true }));
  const releaseUrl = options.releaseUrl ?? ((url: string) => releaseMediaUrl(url));
  const createAudio = options.createAudio ?? (() => new Audio());
  const createContext = options.createContext ?? (() => new AudioContext());
  const peaks = createPeakCache(
    options.peaks ?? browserPeakSource((path) => resolveMediaUrl(path, { desktopHost: isDesktopHost() })),
  );
  const observe = options.reactive ?? ((state: object) => state);

  const s = observe({
    queue: [],
    currentIndex: -1,
    isPlaying: false,
    ...readPlayerPrefs(storage),
    error: null,
    currentTime: 0,
    duration: 0,
    playlists: [],
    history: readPlayHistory(storage),
  } satisfies MusicEngineState) as MusicEngine;

  const decks = [createDeck(createAudio()), createDeck(createAudio())];
  let activeDeck = 0;
  let graph: AudioGraph | null = null;
  let context: AudioContext | null = null;
  let spectrum: Uint8Array<ArrayBuffer> | null = null;
  let crossfadeRun: CrossfadeRun | null = null;
  let disposed = false;

  const handlers = decks.map((_, d) => ({
    play: () => onPlay(d),
    pause: () => onPause(d),
    ended: () => onEnded(d),
    timeupdate: () => onTimeUpdate(d),
    loadedmetadata: () => onLoadedMetadata(d),
    error: () => onError(d),
  }));
  decks.forEach((deck, d) => DECK_EVENTS.forEach((type) => deck.el.addEventListener(type, handlers[d][type])));
  const stallWatch = watchForStalls(
    options.stallClock ?? page,
    decks.map((deck) => deck.el),
    (d) => restartDeck(decks[d]),
  );

  const members: Omit<MusicEngine, keyof MusicEngineState> = {
    setQueue,
    playTracks,
    playIndex,
    play,
    pause,
    togglePlay,
    next,
    prev,
    seek,
    enqueue,
    removeFromQueue,
    moveInQueue,
    getSpectrum,
    getAnalyser,
    getPeaks,
    setLibrary,
    dispose,
    ...playerSettingsMembers(s, {
      storage,
      output: () => applyOutput(),
      filters: () => {
        if (graph) applyFilterGains(graph, s.eqEnabled, s.eqGains);
      },
      rate: (rate) => decks.forEach((deck) => (deck.el.playbackRate = rate)),
    }),
    ...playlistMembers(s, storage, { now, random }),
  };
  Object.assign(s, members);
  applyOutput();

  // ---- output level and graph ----

  function level(): number {
    return s.muted ? 0 : s.volume;
  }

  function applyDeckFade(d: number): void {
    if (graph) setDeckFade(graph, d, decks[d].fade);
    else decks[d].el.volume = held(level() * decks[d].fade, 0, 1, 0);
  }

  /**
   * With the graph the deck gains already carry the fades, and re-setting them here would cut a
   * running crossfade's ramps; only the master follows the level.
   */
  function applyOutput(): void {
    if (graph) setMasterLevel(graph, level());
    else decks.forEach((_, d) => applyDeckFade(d));
  }

  function ensureGraph(): void {
    if (graph || disposed) return;
    let made: AudioContext | null = null;
    try {
      const ctx = createContext();
      made = ctx;
      graph = buildAudioGraph(ctx, {
        level: level(),
        fades: decks.map((deck) => deck.fade),
        makeSource: (d) => ctx.createMediaElementSource(decks[d].el as unknown as HTMLMediaElement),
      });
      context = ctx;
      spectrum = new Uint8Array(graph.analyser.frequencyBinCount);
      decks.forEach((deck) => (deck.el.volume = 1));
      applyFilterGains(graph, s.eqEnabled, s.eqGains);
      quietly(() => ctx.resume());
    } catch {
      graph = null;
      if (made) quietly(() => made?.close());
    }
  }

  function resumeIfSuspended(): void {
    if (context?.state === 'suspended') quietly(() => context?.resume());
  }

  // ---- playback ----

  const inQueue = (i: number) => Number.isInteger(i) && i >= 0 && i < s.queue.length;

  function enterEntry(i: number): void {
    const track = s.queue[i];
    s.currentIndex = i;
    s.currentTime = 0;
    s.duration = track.duration ?? 0;
    s.history = withPlayed(s.history, track.id);
    writePlayHistory(storage, s.history);
  }

  function loadInto(d: number, i: number): Promise<LoadOutcome> {
    return loadDeck(decks[d], i, s.queue[i].path, {
      resolveUrl,
      releaseUrl,
      rate: s.rate,
      fail: (message) => {
        s.error = message;
      },
    });
  }

  function upcoming(): number | null {
    return nextEntry({
      length: s.queue.length,
      currentIndex: s.currentIndex,
      shuffle: s.shuffle,
      repeat: s.repeat,
      random,
    });
  }

  async function playIndex(i: number): Promise<void> {
    if (!inQueue(i) || disposed) return;
    settleCrossfade();
    ensureGraph();
    const d = activeDeck;
    decks[d].fade = 1;
    applyDeckFade(d);
    enterEntry(i);
    const outcome = await loadInto(d, i);
    if (outcome === 'superseded') return;
    // The track that sounded before must not play on under a player that says it stopped.
    if (outcome === 'failed') quietly(() => decks[d].el.pause());
    s.isPlaying = outcome === 'played';
  }

  async function playTracks(tracks: readonly PlayerTrack[], startId?: string): Promise<void> {
    if (tracks.length === 0) return;
    setQueue(tracks);
    const start = startId === undefined ? -1 : s.queue.findIndex((track) => track.id === startId);
    await playIndex(Math.max(0, start));
  }

  async function play(): Promise<void> {
    if (disposed) return;
    settleCrossfade();
    ensureGraph();
    resumeIfSuspended();
    const deck = decks[activeDeck];
    if (!deck.url) {
      if (s.currentIndex >= 0) return playIndex(s.currentIndex);
      if (s.queue.length > 0) return playIndex(0);
      s.isPlaying = false;
      return;
    }
    deck.fade = 1;
    applyDeckFade(activeDeck);
    const token = deck.token;
    try {
      await startDeck(deck);
      if (deck.token === token) s.isPlaying = true;
    } catch (error) {
      if (deck.token !== token) return;
      s.error = `Не удалось воспроизвести: ${messageOf(error)}`;
      s.isPlaying = false;
    }
  }

  function pause(): void {
    settleCrossfade();
    const deck = decks[activeDeck];
    // A load still waiting on this deck must not start the track after the pause.
    deck.token += 1;
    quietly(() => deck.el.pause());
    s.isPlaying = false;
  }

  function togglePlay(): Promise<void> {
    if (s.isPlaying) {
      pause();
      return Promise.resolve();
    }
    return play();
  }

  async function next(): Promise<void> {
    if (s.queue.length === 0) return;
    settleCrossfade();
    if (s.shuffle) {
      const drawn = upcoming();
      if (drawn !== null) await playIndex(drawn);
      return;
    }
    const following = s.currentIndex + 1;
    if (following < s.queue.length) return playIndex(following);
    if (s.repeat === 'all') return playIndex(0);
    pause();
  }

  async function prev(): Promise<void> {
    if (s.queue.length === 0) return;
    settleCrossfade();
    if (decks[activeDeck].el.currentTime > RESTART_AFTER_S) {
      seek(0);
      return;
    }
    const previous = s.currentIndex - 1;
    await playIndex(previous < 0 ? s.queue.length - 1 : previous);
  }

  function seek(seconds: number): void {
    settleCrossfade();
    const el = decks[activeDeck].el;
    const limit = finitePositive(el.duration) ? el.duration : finitePositive(s.duration) ? s.duration : 0;
    const position = held(seconds, 0, limit, 0);
    quietly(() => {
      el.currentTime = position;
    });
    s.currentTime = position;
  }

  // ---- crossfade ----

  async function crossfadeTo(i: number): Promise<void> {
    if (crossfadeRun || !inQueue(i) || disposed) return;
    ensureGraph();
    const run: CrossfadeRun = { outgoing: activeDeck, incoming: 1 - activeDeck, loaded: false, stopFade: null };
    crossfadeRun = run;
    const incoming = decks[run.incoming];
    incoming.fade = 0;
    applyDeckFade(run.incoming);
    enterEntry(i);
    const outcome = await loadInto(run.incoming, i);
    run.loaded = true;
    if (crossfadeRun !== run) {
      // A direct operation finished the crossfade while the track loaded: this deck is the active one now.
      if (outcome === 'failed' && activeDeck === run.incoming) s.isPlaying = false;
      return;
    }
    if (outcome !== 'played') {
      crossfadeRun = null;
      quietly(() => incoming.el.pause());
      return;
    }
    const seconds = s.crossfade;
    if (seconds <= INSTANT_SWITCH_S || page.hidden()) {
      completeCrossfade(run);
      return;
    }
    const outgoing = decks[run.outgoing];
    if (graph) {
      rampCrossfade(
        graph,
        { deck: run.outgoing, fade: outgoing.fade },
        { deck: run.incoming, fade: incoming.fade },
        seconds,
      );
      run.stopFade = runCrossfadeFade(page, seconds, null, () => completeCrossfade(run));
    } else {
      run.stopFade = runCrossfadeFade(
        page,
        seconds,
        (k) => {
          incoming.fade = k;
          outgoing.fade = 1 - k;
          applyDeckFade(run.incoming);
          applyDeckFade(run.outgoing);
        },
        () => completeCrossfade(run),
      );
    }
  }

  function completeCrossfade(run: CrossfadeRun): void {
    if (crossfadeRun !== run) return;
    crossfadeRun = null;
    run.stopFade?.();
    const outgoing = decks[run.outgoing];
    const incoming = decks[run.incoming];
    quietly(() => outgoing.el.pause());
    outgoing.fade = 0;
    incoming.fade = 1;
    applyDeckFade(run.outgoing);
    applyDeckFade(run.incoming);
    activeDeck = run.incoming;
    s.isPlaying = true;
    // A track shorter than the fade ended while its deck was still the idle one.
    if (run.loaded && incoming.el.ended) onEnded(run.incoming);
  }

  /** Direct operations act on the decks as they stand after the crossfade, never on a half-faded pair. */
  function settleCrossfade(): void {
    if (crossfadeRun) completeCrossfade(crossfadeRun);
  }

  // ---- deck events ----

  function onPlay(d: number): void {
    if (d === activeDeck) s.isPlaying = true;
    stallWatch.wake();
  }

  function onPause(d: number): void {
    if (decks[d].restarting) {
      decks[d].restarting = false;
      return;
    }
    if (d === activeDeck && !crossfadeRun) s.isPlaying = false;
  }

  function onEnded(d: number): void {
    if (d !== activeDeck || crossfadeRun) return;
    if (s.repeat === 'one') {
      void playIndex(s.currentIndex);
      return;
    }
    const following = upcoming();
    if (following === null) s.isPlaying = false;
    else void playIndex(following);
  }

  function onTimeUpdate(d: number): void {
    const deck = decks[d];
    if ((d === activeDeck || crossfadeRun) && deck.index === s.currentIndex) s.currentTime = deck.el.currentTime;
    if (crossfadeRun || s.crossfade <= MIN_AUTO_CROSSFADE_S || s.repeat === 'one') return;
    if (d !== activeDeck || deck.index !== s.currentIndex || deck.el.paused) return;
    const length = deck.el.duration;
    if (!finitePositive(length)) return;
    // Real seconds left at the playing rate: at rate 2 a 4 s fade starts 8 s of track before the end.
    const left = (length - deck.el.currentTime) / (s.rate || 1);
    if (left <= MIN_TIME_LEFT_S || left > s.crossfade) return;
    const target = upcoming();
    if (target !== null && target !== s.currentIndex) void crossfadeTo(target);
  }

  function onLoadedMetadata(d: number): void {
    const deck = decks[d];
    const holder = crossfadeRun ? crossfadeRun.incoming : activeDeck;
    if (d !== holder || deck.index !== s.currentIndex) return;
    const track = s.queue[deck.index];
    s.duration = finitePositive(deck.el.duration) ? deck.el.duration : (track?.duration ?? 0);
  }

  function onError(d: number): void {
    if (d !== activeDeck) return;
    s.error = `Не удалось прочитать трек: ${s.queue[decks[d].index]?.title ?? ''}`;
  }

  // ---- queue ----

  /** Installs `after` as the queue; the current entry and each deck's entry keep their place by identity. */
  function repoint(before: readonly PlayerTrack[], after: PlayerTrack[]): void {
    const current = before[s.currentIndex];
    s.queue = after;
    s.currentIndex = current ? after.indexOf(current) : -1;
    for (const deck of decks) {
      const held = before[deck.index];
      deck.index = held ? after.indexOf(held) : -1;
    }
  }

  function setQueue(tracks: readonly PlayerTrack[]): void {
    settleCrossfade();
    const current = inQueue(s.currentIndex) ? s.queue[s.currentIndex] : undefined;
    s.queue = [...tracks];
    const kept = current ? s.queue.findIndex((track) => track.id === current.id) : -1;
    const index = s.queue.length === 0 ? -1 : Math.max(0, kept);
    s.currentIndex = index;
    for (const deck of decks) deck.index = index;
  }

  function enqueue(tracks: EnqueueInput, putNext = false): void {
    const before = s.queue;
    repoint(before, enqueued(before, before[s.currentIndex], tracks, putNext));
  }

  function removeFromQueue(i: number): void {
    if (!inQueue(i)) return;
    const before = s.queue;
    const wasCurrent = i === s.currentIndex;
    const after = before.filter((_, at) => at !== i);
    repoint(before, after);
    if (after.length === 0) {
      s.currentIndex = -1;
      pause();
      return;
    }
    if (wasCurrent) void playIndex(Math.min(i, after.length - 1));
  }

  function moveInQueue(from: number, to: number): void {
    if (from === to || !inQueue(from) || !inQueue(to)) return;
    const before = s.queue;
    repoint(before, moved(before, from, to));
  }

  function setLibrary(tracks: readonly PlayerTrack[]): void {
    const byId = new Map(tracks.map((track) => [track.id, track]));
    if (!s.queue.some((entry) => byId.has(entry.id))) return;
    s.queue = s.queue.map((entry) => byId.get(entry.id) ?? entry);
  }

  // ---- data ----

  function getSpectrum(): Uint8Array | null {
    if (!graph || !spectrum) return null;
    resumeIfSuspended();
    graph.analyser.getByteFrequencyData(spectrum);
    return spectrum;
  }

  function getAnalyser(): AnalyserNode | null {
    return graph?.analyser ?? null;
  }

  function getPeaks(track: PlayerTrack, buckets = DEFAULT_PEAK_BUCKETS): Promise<number[]> {
    return peaks.getPeaks(track, buckets);
  }

  // ---- teardown ----

  function dispose(): void {
    if (disposed) return;
    disposed = true;
    stallWatch.stop();
    crossfadeRun?.stopFade?.();
    crossfadeRun = null;
    decks.forEach((deck, d) => {
      deck.token += 1;
      DECK_EVENTS.forEach((type) => deck.el.removeEventListener(type, handlers[d][type]));
      emptyDeck(deck, releaseUrl);
    });
    if (graph) disconnectGraph(graph);
    quietly(() => context?.close());
    graph = null;
    context = null;
    spectrum = null;
  }

  return s;
}
