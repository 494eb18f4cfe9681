import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createVisualizerFeed, type VisualizerFeedEngine } from './feed';
import { emptyVisualizerFrame, type VisualizerFrame, type VisualizerFrameStore } from './frames';

function engine(over: Partial<VisualizerFeedEngine> = {}): VisualizerFeedEngine {
  return {
    getSpectrum: () => new Uint8Array(512).fill(100),
    isPlaying: () => true,
    currentIndex: 0,
    queue: [{ id: 't1', title: 'Вальс', artist: 'Оркестр', path: '/m/w.mp3' }],
    currentTime: 12.5,
    ...over,
  };
}

function setup(desktop = true) {
  const sent: VisualizerFrame[] = [];
  const store: VisualizerFrameStore = { frame: emptyVisualizerFrame(), writtenAt: 0 };
  const toBins = vi.fn((_s: ArrayLike<number>, count: number) => new Array<number>(count).fill(100));
  const feed = createVisualizerFeed({
    send: (f) => sent.push(f),
    isDesktopHost: () => desktop,
    toBins,
    now: () => Date.now(),
    store,
  });
  return { feed, sent, store, toBins };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
});

describe('visualizer feed', () => {
  it('samples every 50 ms while playing and sends only when switched on', () => {
    const { feed, sent, store } = setup();
    feed.start(engine());
    vi.advanceTimersByTime(200);
    expect(sent).toHaveLength(0);
    expect(store.frame).toMatchObject({
      trackId: 't1',
      title: 'Вальс',
      artist: 'Оркестр',
      path: '/m/w.mp3',
      time: 12.5,
      playing: true,
    });
    expect(store.frame.bins).toHaveLength(64);
    feed.setEnabled(true);
    vi.advanceTimersByTime(1000);
    expect(sent).toHaveLength(21);
    feed.stop();
  });

  it('while paused sends zero bins about every 500 ms with the paused position', () => {
    const { feed, sent, toBins } = setup();
    feed.start(engine({ isPlaying: () => false, currentTime: 40 }));
    feed.setEnabled(true);
    vi.advanceTimersByTime(2000);
    expect(sent.length).toBeGreaterThanOrEqual(3);
    expect(sent.length).toBeLessThanOrEqual(5);
    expect(sent.every((f) => !f.playing && f.time === 40 && f.bins.every((b) => b === 0))).toBe(true);
    expect(toBins).not.toHaveBeenCalled();
    feed.stop();
  });

  it('while paused and sending the timer wakes only every 500 ms; waking on play restores the 50 ms pace', () => {
    let playing = false;
    const { feed, toBins } = setup();
    feed.start(engine({ isPlaying: () => playing }));
    feed.setEnabled(true);
    expect(vi.getTimerCount()).toBe(1);
    const before = Date.now();
    vi.advanceTimersToNextTimer();
    expect(Date.now() - before).toBe(500);
    playing = true;
    feed.wake();
    expect(toBins).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(100);
    expect(toBins).toHaveBeenCalledTimes(3);
    feed.stop();
    expect(vi.getTimerCount()).toBe(0);
  });

  it('while paused and not sending no timer runs: a change is sampled at once, or when 500 ms are up', () => {
    const music = engine({ isPlaying: () => false });
    const { feed, store, sent } = setup();
    feed.start(music);
    expect(store.frame.trackId).toBe('t1');
    expect(vi.getTimerCount()).toBe(0);
    // Another track made current 200 ms after the last sample: taken 300 ms later, then nothing runs.
    vi.advanceTimersByTime(200);
    music.queue = [{ id: 't2', title: 'Танго' }];
    feed.wake();
    expect(store.frame.trackId).toBe('t1');
    vi.advanceTimersByTime(299);
    expect(store.frame.trackId).toBe('t1');
    vi.advanceTimersByTime(1);
    expect(store.frame).toMatchObject({ trackId: 't2', title: 'Танго', playing: false });
    expect(vi.getTimerCount()).toBe(0);
    // Sending switched on later sends the paused frame at once and keeps it coming every 500 ms.
    vi.advanceTimersByTime(2000);
    expect(sent).toHaveLength(0);
    feed.setEnabled(true);
    expect(sent).toHaveLength(1);
    vi.advanceTimersByTime(1000);
    expect(sent).toHaveLength(3);
    feed.setEnabled(false);
    vi.advanceTimersByTime(500);
    expect(vi.getTimerCount()).toBe(0);
    feed.stop();
  });

  it('an empty queue gives empty track fields and zero bins without a spectrum', () => {
    const { feed, store } = setup();
    feed.start(engine({ currentIndex: -1, queue: [], getSpectrum: () => null }));
    expect(store.frame).toMatchObject({ trackId: '', title: '', artist: '', path: '' });
    expect(store.frame.bins.every((b) => b === 0)).toBe(true);
    feed.stop();
  });

  it('outside the desktop host nothing is sent', () => {
    const { feed, sent, store } = setup(false);
    feed.start(engine());
    feed.setEnabled(true);
    vi.advanceTimersByTime(500);
    expect(sent).toHaveLength(0);
    expect(store.writtenAt).toBeGreaterThan(0);
    feed.stop();
  });

  it('a second start does not start a second timer; stop empties the bins', () => {
    const { feed, store, toBins } = setup();
    feed.start(engine());
    feed.start(engine());
    toBins.mockClear();
    vi.advanceTimersByTime(500);
    expect(toBins).toHaveBeenCalledTimes(10);
    feed.stop();
    expect(store.frame.bins).toEqual([]);
    expect(store.frame.playing).toBe(false);
    vi.advanceTimersByTime(500);
    expect(toBins).toHaveBeenCalledTimes(10);
  });
});
