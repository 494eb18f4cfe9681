import {
  pageVisualizerFrame,
  VISUALIZER_BIN_COUNT,
  writeVisualizerFrame,
  type VisualizerFrame,
  type VisualizerFrameStore,
} from './frames';

export const FEED_PERIOD_MS = 50;
export const PAUSED_FEED_PERIOD_MS = 500;

interface FeedTrack {
  id?: unknown;
  title?: unknown;
  artist?: unknown;
  path?: unknown;
}

/** What the feed reads of the operator's music engine. */
export interface VisualizerFeedEngine {
  getSpectrum(): ArrayLike<number> | null;
  isPlaying(): boolean;
  currentIndex: number;
  queue: readonly FeedTrack[];
  currentTime: number;
}

export interface VisualizerFeedOptions {
  send: (frame: VisualizerFrame) => void;
  isDesktopHost: () => boolean;
  toBins: (spectrum: ArrayLike<number>, count: number) => number[];
  now?: () => number;
  store?: VisualizerFrameStore;
}

const text = (value: unknown) => (typeof value === 'string' ? value : '');

/**
 * Samples on a timer that follows the music: every 50 ms while it plays, every 500 ms while it is
 * paused (the paused frame changes at most that often), so a paused player wakes the page twice a
 * second rather than twenty times. `wake` brings the fast pace back at once when playing resumes.
 */
export function createVisualizerFeed(options: VisualizerFeedOptions) {
  const now = options.now ?? Date.now;
  const store = options.store ?? pageVisualizerFrame;
  let engine: VisualizerFeedEngine | null = null;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let sending = false;
  let lastSampleAt = -Infinity;

  function sample(): void {
    if (!engine) return;
    const spectrum = engine.getSpectrum();
    const track = engine.currentIndex >= 0 ? engine.queue[engine.currentIndex] : undefined;
    const playing = engine.isPlaying();
    const at = now();
    if (!playing && at - lastSampleAt < PAUSED_FEED_PERIOD_MS) return;
    lastSampleAt = at;
    const frame: VisualizerFrame = {
      bins:
        playing && spectrum
          ? options.toBins(spectrum, VISUALIZER_BIN_COUNT)
          : new Array<number>(VISUALIZER_BIN_COUNT).fill(0),
      trackId: text(track?.id),
      title: text(track?.title),
      artist: text(track?.artist),
      playing,
      path: text(track?.path),
      time: engine.currentTime,
    };
    writeVisualizerFrame(frame, at, store);
    if (sending && options.isDesktopHost()) options.send(frame);
  }

  function schedule(): void {
    clearTimeout(timer);
    if (!engine) return;
    timer = setTimeout(tick, engine.isPlaying() ? FEED_PERIOD_MS : PAUSED_FEED_PERIOD_MS);
  }

  function tick(): void {
    sample();
    schedule();
  }

  return {
    start(next: VisualizerFeedEngine): void {
      if (engine) return;
      engine = next;
      tick();
    },
    setEnabled(enabled: boolean): void {
      sending = enabled;
      if (enabled) sample();
    },
    /** The music's playing state changed: sample now and take up the matching pace. */
    wake(): void {
      if (engine) tick();
    },
    stop(): void {
      clearTimeout(timer);
      engine = null;
      store.frame = { ...store.frame, bins: [], playing: false };
    },
  };
}
