import { describe, expect, it } from 'vitest';
import { drawingScale, drawVisualizerFrame, newCanvasState, type DrawBounds } from './canvas-draw';
import { newLevelState, updateLevels } from './canvas-levels';
import { colorWithAlpha } from './canvas-paint';
import { emptyVisualizerFrame, type VisualizerFrame } from './frames';
import { VISUALIZER_PRESETS } from './presets';

/** A 2D context that accepts every call and records the names of the calls made. */
function recordingContext(calls: string[] = []) {
  const gradient = { addColorStop() {} };
  const ctx = new Proxy({} as Record<string, unknown>, {
    get(target, name: string) {
      if (name in target) return target[name];
      return (...args: unknown[]) => {
        calls.push(name);
        return name.startsWith('create') ? gradient : args.length;
      };
    },
    set(target, name: string, value) {
      target[name] = value;
      return true;
    },
  });
  return { ctx: ctx as unknown as CanvasRenderingContext2D, calls };
}

/** Layers that accept every call too and record into the same list; the page's are document canvases. */
const recordingLayers =
  (calls: string[] = []) =>
  () => ({
    canvas: { width: 0, height: 0 } as HTMLCanvasElement,
    ctx: recordingContext(calls).ctx,
  });

const eco: DrawBounds = { pixelBudget: 480000, dprCap: 1, minDpr: 0.6, density: 0.5, heavyEffects: false };
const balanced: DrawBounds = { pixelBudget: 900000, dprCap: 2, minDpr: 1, density: 1, heavyEffects: true };
const look = {
  preset: 'bars',
  colors: ['#8b7bff', '#5b8cff', '#3ee0a1'] as [string, string, string],
  background: '#06070d',
  sensitivity: 1,
  smoothing: 0.72,
  glow: 0.65,
};

describe('colour with alpha', () => {
  it.each([
    ['#8b7bff', 0.5, 'rgba(139, 123, 255, 0.5)'],
    ['#abc', 1, 'rgba(170, 187, 204, 1)'],
    ['ff', 0.2, 'rgba(255, 0, 0, 0.2)'],
    ['#zz7bff', 0.1, 'rgba(0, 123, 255, 0.1)'],
    ['#11223344', 1, 'rgba(17, 34, 51, 1)'],
  ])('%s at %d', (color, alpha, expected) => {
    expect(colorWithAlpha(color, alpha)).toBe(expected);
  });
});

describe('drawing scale on a 1920 × 1080 stage', () => {
  it.each([
    ['eco', eco, 1, 1152, 648],
    ['eco on a dense screen', eco, 2, 1152, 648],
    ['balanced', balanced, 1, 1920, 1080],
    ['balanced on a dense screen', balanced, 2, 1920, 1080],
  ])('%s', (_, bounds, dpr, pw, ph) => {
    const scale = drawingScale(1920, 1080, dpr, bounds);
    expect([Math.round(1920 * scale), Math.round(1080 * scale)]).toEqual([pw, ph]);
  });
});

describe('levels', () => {
  const playing = (bins: number[]): VisualizerFrame => ({ ...emptyVisualizerFrame(), bins, playing: true });

  it.each([
    ['no frames', emptyVisualizerFrame(), 0],
    ['a paused frame', { ...playing(new Array(64).fill(200)), playing: false }, 0],
    ['a stale frame', playing(new Array(64).fill(200)), 901],
  ])('%s ripple between 0.05 and 0.10', (_, frame, age) => {
    const state = newLevelState();
    for (let i = 0; i < 400; i++) {
      updateLevels(state, { frame, frameAgeMs: age, n: 16, e: i * 16, sensitivity: 1, smoothing: 0.72 });
    }
    expect(Math.min(...state.levels)).toBeGreaterThanOrEqual(0.049);
    expect(Math.max(...state.levels)).toBeLessThanOrEqual(0.101);
  });

  it('the peak follows a loud passage at once, then decays by 0.991 a frame down to 0.16', () => {
    const state = newLevelState();
    const step = (bins: number[]) =>
      updateLevels(state, { frame: playing(bins), frameAgeMs: 0, n: 16, e: 0, sensitivity: 1, smoothing: 0.72 });
    step(new Array(64).fill(255));
    expect(state.peak).toBe(1);
    step(new Array(64).fill(10));
    expect(state.peak).toBeCloseTo(0.991);
    for (let i = 0; i < 1000; i++) step([10]);
    expect(state.peak).toBe(0.16);
    expect(state.levels[40]).toBeLessThan(0.01);
  });
});

describe('drawing a frame', () => {
  it('a canvas 0 px high draws nothing', () => {
    const { ctx, calls } = recordingContext();
    const canvas = { width: 300, height: 150 };
    const drew = drawVisualizerFrame(canvas, ctx, newCanvasState(recordingLayers(calls)), {
      t: 0,
      w: 800,
      h: 0,
      devicePixelRatio: 1,
      look,
      frame: emptyVisualizerFrame(),
      frameAgeMs: 0,
      bounds: balanced,
    });
    expect(drew).toBe(false);
    expect(calls).toEqual([]);
  });

  it.each(
    [...VISUALIZER_PRESETS.map((p) => p.id), 'nonsense', 'constructor'].flatMap((preset) => [
      { preset, bounds: eco, name: 'eco' },
      { preset, bounds: balanced, name: 'balanced' },
    ]),
  )('preset $preset paints at 640 × 360 ($name)', ({ preset, bounds }) => {
    const { ctx, calls } = recordingContext();
    const canvas = { width: 0, height: 0 };
    const state = newCanvasState(recordingLayers(calls));
    for (const t of [0, 16, 32]) {
      drawVisualizerFrame(canvas, ctx, state, {
        t,
        w: 640,
        h: 360,
        devicePixelRatio: 1,
        look: { ...look, preset },
        frame: emptyVisualizerFrame(),
        frameAgeMs: 0,
        bounds,
      });
    }
    expect(canvas).toEqual({ width: 640, height: 360 });
    expect(calls.filter((c) => c === 'fill' || c === 'stroke' || c === 'fillRect').length).toBeGreaterThan(6);
  });
});

describe('background glow', () => {
  it('is rebuilt only when the size, colours or background change', () => {
    const { ctx, calls } = recordingContext();
    const canvas = { width: 0, height: 0 };
    const state = newCanvasState(recordingLayers(calls));
    const frames: Array<[number, typeof look]> = [
      [640, look],
      [640, look],
      [640, { ...look, background: '#000000' }],
      [800, { ...look, background: '#000000' }],
      [800, { ...look, colors: ['#ffffff', '#5b8cff', '#3ee0a1'] }],
      [800, { ...look, colors: ['#ffffff', '#5b8cff', '#3ee0a1'] }],
    ];
    const built = frames.map(([w, frameLook], i) => {
      const before = calls.filter((c) => c === 'createRadialGradient').length;
      drawVisualizerFrame(canvas, ctx, state, {
        t: i * 16,
        w,
        h: 360,
        devicePixelRatio: 1,
        look: frameLook,
        frame: emptyVisualizerFrame(),
        frameAgeMs: 0,
        bounds: eco,
      });
      return calls.filter((c) => c === 'createRadialGradient').length - before;
    });
    expect(built).toEqual([1, 0, 1, 1, 1, 0]);
  });
});

describe('background', () => {
  it.each([
    ['#06070d', 0],
    ['#ABC', 0],
    ['rgba(0, 0, 0, 0.5)', 1],
    ['transparent', 1],
  ])('%s clears the canvas %i time(s) a frame before painting', (background, clears) => {
    const { ctx, calls } = recordingContext();
    const state = newCanvasState(recordingLayers());
    for (const t of [0, 16, 32]) {
      drawVisualizerFrame({ width: 0, height: 0 }, ctx, state, {
        t,
        w: 640,
        h: 360,
        devicePixelRatio: 1,
        look: { ...look, background },
        frame: emptyVisualizerFrame(),
        frameAgeMs: 0,
        bounds: eco,
      });
    }
    expect(calls.filter((c) => c === 'clearRect').length).toBe(3 * clears);
  });

  it('repaints its breathing glow a few times a second, not on every frame', () => {
    const layerCalls: string[] = [];
    const state = newCanvasState(recordingLayers(layerCalls));
    for (let t = 0; t <= 4000; t += 16) {
      drawVisualizerFrame({ width: 0, height: 0 }, recordingContext().ctx, state, {
        t,
        w: 640,
        h: 360,
        devicePixelRatio: 1,
        look,
        frame: emptyVisualizerFrame(),
        frameAgeMs: 0,
        bounds: eco,
      });
    }
    const repaints = layerCalls.filter((c) => c === 'fillRect').length;
    expect(repaints).toBeGreaterThan(4);
    expect(repaints).toBeLessThan(40);
  });
});
