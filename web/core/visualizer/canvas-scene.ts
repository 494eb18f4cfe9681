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

export function levelAt(scene: Scene, x: number): number {
  const i = Math.min(63, Math.max(0, Math.round(x * 63)));
  return scene.levels[i] ?? 0;
}

export function colorAt(scene: Scene, i: number): string {
  return scene.colors[((i % 3) + 3) % 3];
}
