import { describe, expect, test } from 'vitest';
import { createRenderStats, heartbeatRender } from './render-stats';

function clocked() {
  const time = { mono: 1000, wall: 1_700_000_000_000 };
  const recorder = createRenderStats({ monotonic: () => time.mono, wall: () => time.wall });
  const tick = (ms: number) => {
    time.mono += ms;
    time.wall += ms;
  };
  return { recorder, tick, time };
}

describe('render statistics', () => {
  test('a canvas drawing every 20 ms for a second publishes twice, about 50 fps', () => {
    const { recorder, tick } = clocked();
    const published: number[] = [];
    for (let frame = 0; frame <= 50; frame += 1) {
      const before = recorder.stats.updatedAt;
      recorder.recordFrame(1919.6, 1080.2, 'balanced');
      if (recorder.stats.updatedAt !== before) published.push(frame);
      tick(20);
    }
    expect(published).toEqual([25, 50]);
    expect(recorder.stats).toMatchObject({ fps: 50, width: 1920, height: 1080, profileKind: 'balanced' });
  });

  test('two canvases on one page add their frames into one rate', () => {
    const { recorder, tick } = clocked();
    for (let step = 0; step <= 25; step += 1) {
      recorder.recordFrame(800, 450, 'eco');
      recorder.recordFrame(640, 360, 'eco');
      tick(20);
    }
    expect(recorder.stats).toMatchObject({ fps: 102, width: 800, height: 450 });
  });

  test('starts empty and is not published before 500 ms', () => {
    const { recorder, tick } = clocked();
    recorder.recordFrame(10, 10, 'eco');
    tick(499);
    recorder.recordFrame(10, 10, 'eco');
    expect(recorder.stats).toEqual({ fps: 0, width: 0, height: 0, profileKind: '', updatedAt: 0 });
  });
});

describe('the heartbeat render record', () => {
  const stats = { fps: 58, width: 1920, height: 1080, profileKind: 'quality', updatedAt: 10_000 };

  test.each([
    [10_000 + 4_999, { fps: 58, width: 1920, height: 1080, profileKind: 'quality', ageMs: 4_999 }],
    [10_000 + 5_000, null],
  ])('at %i', (now, render) => {
    expect(heartbeatRender(stats, now)).toEqual(render);
  });

  test('is null before any canvas has drawn', () => {
    expect(heartbeatRender({ ...stats, updatedAt: 0 }, 1000)).toBeNull();
  });
});
