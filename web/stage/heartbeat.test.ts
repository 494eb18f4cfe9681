import { describe, expect, it } from 'vitest';
import { buildHeartbeat } from './heartbeat';

const runtime = { getPhase: () => 'black' as const, getCurrentIndex: () => 2, getOverlay: () => 'black' as const };
const stats = (updatedAt: number) => ({ fps: 48, width: 1920, height: 1080, profileKind: 'balanced', updatedAt });

describe('stage heartbeat', () => {
  it.each([
    ['fresh statistics', 10_000, 12_000, { fps: 48, width: 1920, height: 1080, profileKind: 'balanced', ageMs: 2000 }],
    ['statistics 5 s old', 10_000, 15_000, null],
    ['no canvas ever drew', 0, 15_000, null],
  ])('%s', (_, updatedAt, now, render) => {
    expect(buildHeartbeat(runtime, stats(updatedAt), { visibilityState: 'visible' }, now)).toEqual({
      phase: 'black',
      index: 2,
      overlay: 'black',
      visibility: 'visible',
      render,
    });
  });

  it('reads "?" where there is no document', () => {
    expect(
      buildHeartbeat(
        { getPhase: () => 'idle', getCurrentIndex: () => -1, getOverlay: () => 'none' },
        stats(0),
        undefined,
        1,
      ).visibility,
    ).toBe('?');
  });
});
