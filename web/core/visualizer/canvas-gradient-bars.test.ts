import { describe, expect, it } from 'vitest';
import { GradientBars } from './canvas-gradient-bars';
import { LayerCache } from './canvas-layers';

/** Records copies (with the opacity they were made at) and shaded fills. */
function recordingContext() {
  const copies: Array<{ x: number; y: number; w: number; h: number; sy: number; sh: number; alpha: number }> = [];
  const calls: string[] = [];
  const target: Record<string, unknown> = { globalAlpha: 1 };
  const ctx = new Proxy(target, {
    get(t, name: string) {
      if (name in t) return t[name];
      return (...a: number[]) => {
        calls.push(name);
        if (name === 'drawImage')
          copies.push({ sy: a[2], sh: a[4], x: a[5], y: a[6], w: a[7], h: a[8], alpha: t.globalAlpha as number });
        return name.startsWith('create') ? { addColorStop() {} } : undefined;
      };
    },
  }) as unknown as CanvasRenderingContext2D;
  return { ctx, copies, calls };
}

const layers = () =>
  new LayerCache(() => ({ canvas: { width: 0, height: 0 } as HTMLCanvasElement, ctx: recordingContext().ctx }));
const colors = ['#8b7bff', '#5b8cff', '#3ee0a1'];

describe('gradient bars', () => {
  it('copies the middle on whole pixels and covers the partial side columns in proportion', () => {
    const { ctx, copies } = recordingContext();
    ctx.globalAlpha = 0.8;
    new GradientBars(ctx, layers(), colors, 1).fill(10.25, 100, 20, 400, 6, 100, 500);
    expect(copies.map(({ x, w, alpha }) => ({ x, w, alpha }))).toEqual([
      { x: 11, w: 19, alpha: 0.8 },
      { x: 10, w: 1, alpha: 0.8 * 0.75 },
      { x: 30, w: 1, alpha: 0.8 * 0.25 },
    ]);
    // Rows 106…494 of the bar, as 1024 rows of the gradient from 100 to 500.
    expect(copies[0]).toMatchObject({ y: 106, h: 388, sy: (6 / 400) * 1024, sh: (388 / 400) * 1024 });
    expect(ctx.globalAlpha).toBe(0.8);
  });

  it('lays the seams on whole pixels of a scaled canvas', () => {
    const { ctx, copies } = recordingContext();
    new GradientBars(ctx, layers(), colors, 0.6).fill(10, 100.3, 30, 300, 6, 100, 500);
    for (const { x, y, w, h } of copies) {
      for (const edge of [x, y, x + w, y + h]) expect(edge * 0.6).toBeCloseTo(Math.round(edge * 0.6), 9);
    }
  });

  it.each([
    ['too short for its rounded ends', 10, 100, 11, 100, 500],
    ['narrower than two pixels', 1.5, 100, 300, 100, 500],
    ['reaching past the top of its gradient', 20, 90, 300, 100, 500],
    ['reaching past the bottom of its gradient', 20, 300, 300, 100, 500],
  ])('shades a bar %s whole', (_, w, y, h, top, bottom) => {
    const { ctx, copies, calls } = recordingContext();
    new GradientBars(ctx, layers(), colors, 1).fill(10, y, w, h, 6, top, bottom);
    expect(copies).toEqual([]);
    expect(calls.filter((c) => c === 'fill')).toHaveLength(1);
  });
});
