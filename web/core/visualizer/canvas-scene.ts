import type { LayerCache, PixelArea } from './canvas-layers';

/** Everything one preset needs to paint a frame, in CSS pixels. */
export interface Scene {
  w: number;
  h: number;
  cx: number;
  cy: number;
  m: number;
  /** Milliseconds since the canvas drew its first frame. */
  e: number;
  colors: readonly [string, string, string] | readonly string[];
  levels: readonly number[];
  /** Smoothed bass energy. */
  k: number;
  density: number;
  heavyEffects: boolean;
  glow: number;
  /** The canvas's pixel size and drawing scale, for layers copied pixel for pixel. */
  pixels: PixelSize;
  layers: LayerCache;
}

export interface PixelSize {
  pw: number;
  ph: number;
  scale: number;
}

export function wholeCanvas(s: Scene): PixelArea {
  return { x: 0, y: 0, width: s.pixels.pw, height: s.pixels.ph };
}

/** The canvas pixels a disc of radius r about (x, y) can touch, within the canvas. */
export function discArea(s: Scene, x: number, y: number, r: number): PixelArea {
  const { pw, ph, scale } = s.pixels;
  const x0 = Math.max(0, Math.floor((x - r) * scale) - 1);
  const y0 = Math.max(0, Math.floor((y - r) * scale) - 1);
  const x1 = Math.min(pw, Math.ceil((x + r) * scale) + 1);
  const y1 = Math.min(ph, Math.ceil((y + r) * scale) + 1);
  return { x: x0, y: y0, width: Math.max(1, x1 - x0), height: Math.max(1, y1 - y0) };
}

/**
 * A length rounded to a hundredth of a pixel: discs whose size the faint bass nudges by fractions
 * of a pixel are kept as finished pictures, redrawn only when they grow by that much.
 */
export const finePixels = (length: number) => Math.round(length * 100) / 100;

export function levelAt(scene: Scene, x: number): number {
  const i = Math.min(63, Math.max(0, Math.round(x * 63)));
  return scene.levels[i] ?? 0;
}

export function colorAt(scene: Scene, i: number): string {
  return scene.colors[((i % 3) + 3) % 3];
}
