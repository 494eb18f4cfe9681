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
 * Samples on a timer that follows the music: every 50 ms while it plays; while it is paused, every
 * 500 ms as long as the stage is sent frames (the paused frame changes at most that often), and
 * otherwise not at all, since a paused frame only repeats itself: a paused console wakes for no one.
 * `wake` samples at once on any change of the music and takes up the matching pace.
 */
export function createVisualizerFeed(options: VisualizerFeedOptions) {
  const now = options.now ?? Date.now;
  const store = options.store ?? pageVisualizerFrame;
  let engine: VisualizerFeedEngine | null = null;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let sending = false;
  let lastSampleAt = -Infinity;

  const toStage = () => sending && options.isDesktopHost();

  /**
   * Takes a sample, unless the music is paused and the last one is less than 500 ms old: then gives
   * how long until one may be taken.
   */
  function sample(engine: VisualizerFeedEngine): number {
    const spectrum = engine.getSpectrum();
    const track = engine.currentIndex >= 0 ? engine.queue[engine.currentIndex] : undefined;
    const playing = engine.isPlaying();
    const at = now();
    if (!playing && at - lastSampleAt < PAUSED_FEED_PERIOD_MS) return PAUSED_FEED_PERIOD_MS - (at - lastSampleAt);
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
    if (toStage()) options.send(frame);
    return 0;
  }

  function tick(): void {
    clearTimeout(timer);
    timer = undefined;
    if (!engine) return;
    // A change while paused that came too soon after the last sample is taken when it may be.
    const wait = sample(engine);
    if (engine.isPlaying()) timer = setTimeout(tick, FEED_PERIOD_MS);
    else if (wait > 0) timer = setTimeout(tick, wait);
    else if (toStage()) timer = setTimeout(tick, PAUSED_FEED_PERIOD_MS);
  }

  return {
    start(next: VisualizerFeedEngine): void {
      if (engine) return;
      engine = next;
      tick();
    },
    setEnabled(enabled: boolean): void {
      sending = enabled;
      if (enabled) tick();
    },
    /** The music changed (playing or not, its track): sample now and take up the matching pace. */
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
