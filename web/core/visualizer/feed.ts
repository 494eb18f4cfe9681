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

export function createVisualizerFeed(options: VisualizerFeedOptions) {
  const now = options.now ?? Date.now;
  const store = options.store ?? pageVisualizerFrame;
  let engine: VisualizerFeedEngine | null = null;
  let timer: ReturnType<typeof setInterval> | undefined;
  let stopped = true;
  let sending = false;
  let lastSampleAt = -Infinity;

  function sample(): void {
    if (stopped || !engine) return;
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

  return {
    start(next: VisualizerFeedEngine): void {
      if (engine) return;
      engine = next;
      stopped = false;
      sample();
      timer = setInterval(sample, FEED_PERIOD_MS);
    },
    setEnabled(enabled: boolean): void {
      sending = enabled;
      if (enabled) sample();
    },
    stop(): void {
      stopped = true;
      clearInterval(timer);
      engine = null;
      store.frame = { ...store.frame, bins: [], playing: false };
    },
  };
}
