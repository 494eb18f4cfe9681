import { describe, expect, it } from 'vitest';
import { applyVisualizerFrame, emptyVisualizerFrame, readVisualizerFrame, type VisualizerFrameStore } from './frames';

describe('received visualizer frames', () => {
  it.each([
    [null],
    ['frame'],
    [{ title: 'no bins' }],
    [{ bins: 'x' }],
  ])('%j is ignored', (payload) => {
    expect(readVisualizerFrame(payload)).toBeNull();
  });

  it('reads each field, taking texts and numbers and dropping the rest', () => {
    expect(
      readVisualizerFrame({
        bins: [12, '12', 'x', null, 300],
        trackId: 7,
        title: 'Песня',
        artist: null,
        playing: 'true',
        path: '/m/a.mp3',
        time: 'soon',
      }),
    ).toEqual({ bins: [12, 12, 0, 0, 300], trackId: '', title: 'Песня', artist: '', playing: false, path: '/m/a.mp3', time: 0 });
  });

  it('keeps at most 64 bins', () => {
    const frame = readVisualizerFrame({ bins: new Array(100_000).fill(9), playing: true, time: 3.5 });
    expect(frame?.bins).toHaveLength(64);
    expect(frame?.time).toBe(3.5);
  });

  it('applying a frame stamps it; a frame without bins leaves the record as it was', () => {
    const store: VisualizerFrameStore = { frame: emptyVisualizerFrame(), writtenAt: 0 };
    applyVisualizerFrame({ bins: [1, 2], playing: true }, store);
    expect(store.frame.bins).toEqual([1, 2]);
    expect(store.writtenAt).toBeGreaterThan(0);
    const before = { ...store };
    applyVisualizerFrame({ playing: false }, store);
    expect(store).toEqual(before);
  });
});
