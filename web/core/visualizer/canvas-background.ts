import { paintLayer } from './canvas-layers';
import { colorWithAlpha, type Ctx } from './canvas-paint';
import { wholeCanvas, type Scene } from './canvas-scene';

/**
 * The glow breathes between 0.85 and 1 of its opacity and adds at most 0.16 of a colour (41
 * levels), so rounding its opacity to steps of 0.02 moves no pixel by as much as half a level: the
 * background with its glow is kept as one finished picture per step, and a frame lays it down in
 * one opaque copy. A step comes about every third of a second.
 */
const GLOW_OPACITY_STEP = 0.02;

/** A colour text that cannot leave anything of the canvas showing through. */
const OPAQUE_COLOR = /^#(?:[0-9a-f]{3}|[0-9a-f]{6})$/i;

/** A picture that a preset lays on the background for good, kept inside the background's own picture. */
export interface Underlay {
  key: string;
  /** Paints onto the background's picture, in CSS pixels of the whole canvas. */
  paint(layer: Ctx): void;
}

export function paintBackground(ctx: Ctx, s: Scene, background: string, underlay: Underlay | null = null): void {
  const area = wholeCanvas(s);
  const key = [`${s.w}x${s.h}`, ...s.colors, background].join('|');
  const glow = s.layers.get('background', key, area, s.pixels.scale, (layer) => {
    const g = layer.createRadialGradient(s.w / 2, s.h / 2, 0, s.w / 2, s.h / 2, Math.max(s.w, s.h) * 0.62);
    g.addColorStop(0, colorWithAlpha(s.colors[0], 0.16));
    g.addColorStop(0.45, colorWithAlpha(s.colors[1], 0.07));
    g.addColorStop(1, 'rgba(0, 0, 0, 0)');
    layer.fillStyle = g;
    layer.fillRect(0, 0, s.w, s.h);
  });
  const breath = 0.5 + 0.5 * Math.sin(s.e * 0.0008);
  const opacity = Math.round(Math.min(1, 0.85 + breath * 0.15 + s.k * 0.25) / GLOW_OPACITY_STEP) * GLOW_OPACITY_STEP;
  const picture = s.layers.get(
    'background-glow',
    `${key}|${opacity}|${underlay?.key}`,
    area,
    s.pixels.scale,
    (layer) => {
      layer.fillStyle = background;
      layer.fillRect(0, 0, s.w, s.h);
      layer.globalAlpha = opacity;
      paintLayer(layer, glow, s.pixels.scale);
      layer.globalAlpha = 1;
      underlay?.paint(layer);
    },
  );
  if (!OPAQUE_COLOR.test(background)) ctx.clearRect(0, 0, s.w, s.h);
  paintLayer(ctx, picture, s.pixels.scale);
}
