import { paintBackground, type Underlay } from './canvas-background';
import { documentLayer, LayerCache, type LayerFactory } from './canvas-layers';
import { newLevelState, updateLevels, type LevelState } from './canvas-levels';
import type { Ctx } from './canvas-paint';
import { drawBars, drawEqualizer, drawMirror, drawWave } from './canvas-presets-bars';
import { drawOrb, drawPulse, drawRadial, drawRings, drawSpiral, drawTunnel } from './canvas-presets-circles';
import { auroraUnderlay, drawAurora } from './canvas-aurora';
import { drawBlob, drawDots, drawGrid, drawStars } from './canvas-presets-fields';
import type { Scene } from './canvas-scene';
import type { VisualizerFrame } from './frames';
import type { VisualizerLook } from './look';
import { bandEnergy } from './spectrum';

const PRESETS = new Map<string, (ctx: Ctx, s: Scene) => void>(
  Object.entries({
    bars: drawBars,
    mirror: drawMirror,
    equalizer: drawEqualizer,
    wave: drawWave,
    rings: drawRings,
    radial: drawRadial,
    orb: (ctx, s) => drawOrb(ctx, s, bandEnergy(s.levels, 0.3, 0.7)),
    pulse: drawPulse,
    tunnel: drawTunnel,
    spiral: drawSpiral,
    grid: drawGrid,
    stars: drawStars,
    blob: drawBlob,
    aurora: drawAurora,
    dots: drawDots,
  }),
);

/** What presets lay on the background for good (kept in its picture). */
const UNDERLAYS = new Map<string, (s: Scene) => Underlay>([['aurora', auroraUnderlay]]);

/** The part of a render profile that bounds one canvas's drawing. */
export interface DrawBounds {
  pixelBudget: number;
  dprCap: number;
  minDpr: number;
  density: number;
  heavyEffects: boolean;
}

export interface CanvasState {
  levels: LevelState;
  start: number | null;
  last: number;
  /** Pictures that change only with the size or the look: the background's glow among them. */
  layers: LayerCache;
}

export function newCanvasState(makeLayer: LayerFactory = documentLayer): CanvasState {
  return { levels: newLevelState(), start: null, last: 0, layers: new LayerCache(makeLayer) };
}

export interface DrawInput {
  /** Animation clock, milliseconds. */
  t: number;
  /** Size in CSS pixels. */
  w: number;
  h: number;
  devicePixelRatio: number;
  look: VisualizerLook;
  frame: VisualizerFrame;
  frameAgeMs: number;
  bounds: DrawBounds;
}

export interface PixelCanvas {
  width: number;
  height: number;
}

/** The drawing scale: the profile's pixel budget decides, within its device-pixel-ratio bounds. */
export function drawingScale(w: number, h: number, devicePixelRatio: number, bounds: DrawBounds): number {
  const dpr = Math.min(bounds.dprCap, devicePixelRatio || 1);
  return Math.max(bounds.minDpr, Math.min(dpr, Math.sqrt(bounds.pixelBudget / (w * h))));
}

/** Draws one frame; false when the canvas has no area. */
export function drawVisualizerFrame(canvas: PixelCanvas, ctx: Ctx, state: CanvasState, input: DrawInput): boolean {
  const { t, w, h, look, bounds } = input;
  if (state.start === null) {
    state.start = t;
    state.last = t;
  }
  const n = Math.min(64, t - state.last) || 16;
  state.last = t;
  const e = t - state.start;
  if (w === 0 || h === 0) return false;

  const scale = drawingScale(w, h, input.devicePixelRatio, bounds);
  const pw = Math.round(w * scale);
  const ph = Math.round(h * scale);
  if (canvas.width !== pw) canvas.width = pw;
  if (canvas.height !== ph) canvas.height = ph;
  ctx.setTransform(scale, 0, 0, scale, 0, 0);

  updateLevels(state.levels, {
    frame: input.frame,
    frameAgeMs: input.frameAgeMs,
    n,
    e,
    sensitivity: look.sensitivity,
    smoothing: look.smoothing,
  });
  const scene: Scene = {
    w,
    h,
    cx: w / 2,
    cy: h / 2,
    m: Math.min(w, h),
    e,
    colors: look.colors,
    levels: state.levels.levels,
    k: state.levels.bass,
    density: bounds.density,
    heavyEffects: bounds.heavyEffects,
    glow: look.glow,
    pixels: { pw, ph, scale },
    layers: state.layers,
  };
  const preset = PRESETS.has(look.preset) ? look.preset : 'bars';
  paintBackground(ctx, scene, look.background, UNDERLAYS.get(preset)?.(scene) ?? null);
  (PRESETS.get(preset) ?? drawBars)(ctx, scene);
  state.layers.endFrame();
  return true;
}
