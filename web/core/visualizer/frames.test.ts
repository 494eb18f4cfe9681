import { describe, expect, it } from 'vitest';
import { applyVisualizerFrame, emptyVisualizerFrame, readVisualizerFrame, type VisualizerFrameStore } from './frames';

describe('received visualizer frames', () => {
  it.each([[null], ['frame'], [{ title: 'no bins' }], [{ bins: 'x' }]])('%j is ignored', (payload) => {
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
    ).toEqual({
      bins: [12, 12, 0, 0, 300],
      trackId: '',
      title: 'Песня',
      artist: '',
      playing: false,
      path: '/m/a.mp3',
      time: 0,
    });
  });

  it('takes 64 bins and refuses a frame of more on its count, reading none of its entries', () => {
    const frame = readVisualizerFrame({ bins: new Array(64).fill(9), playing: true, time: 3.5 });
    expect(frame?.bins).toHaveLength(64);
    expect(frame?.time).toBe(3.5);
    for (const length of [65, 100_000, 4_000_000]) {
      let read = 0;
      const bins = new Proxy(new Array(length), {
        get: (target, key, receiver) => {
          if (typeof key === 'string' && /^\d+$/.test(key)) read += 1;
          return Reflect.get(target, key, receiver);
        },
      });
      expect(readVisualizerFrame({ bins, playing: true })).toBeNull();
      expect(read).toBe(0);
    }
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
