import type { Underlay } from './canvas-background';
import { copyLayerPart, type PixelArea } from './canvas-layers';
import { colorWithAlpha, type Ctx } from './canvas-paint';
import { colorAt, levelAt, type Scene } from './canvas-scene';

const BANDS = 7;
/** Width in canvas pixels of the columns copied from a band's finished gradient. */
const COLUMN = 24;
/** Extra pixels a merged copy may leave to shading. */
const MERGE_SLIVER = 6000;

interface AuroraLayout {
  step: number;
  lastX: number;
  /** Pixel columns left of this are the same in every frame below each band's still row. */
  stillRight: number;
  peakAlpha: number;
  key: string;
  bands: Band[];
}

function auroraLayout(s: Scene): AuroraLayout {
  const { w } = s;
  const { pw, ph, scale } = s.pixels;
  const step = Math.max(12, Math.round(24 / Math.max(0.35, s.density)));
  const lastX = Math.floor((w + 20) / step) * step;
  // Columns right of the last point lie under the closing edge, which may dip anywhere: shaded in full.
  const stillRight = lastX >= w ? pw : Math.max(0, Math.min(pw, Math.floor(lastX * scale)));
  // Colour stops go to 8 bits anyway; the faint bass moves the peak opacity by less than one step.
  const peakAlpha = Math.round((0.1 + s.k * 0.12) * 255) / 255;
  const key = [...s.colors, peakAlpha, stillRight].join('|');
  const bands = Array.from({ length: BANDS }, (_, l) => bandGeometry(s, l, ph));
  return { step, lastX, stillRight, peakAlpha, key, bands };
}

/**
 * What every band covers in every frame, below the row each band's edge never rises past: it goes
 * into the background's own picture, so a frame copies it with the background at no extra cost.
 */
export function auroraUnderlay(s: Scene): Underlay {
  const { h } = s;
  const { pw, ph, scale } = s.pixels;
  const reduced = reducedScene(s);
  const { stillRight: reducedRight, peakAlpha, key, bands } = auroraLayout(reduced);
  // The moving parts are drawn at the reduced size: the still part starts on the same rows and columns.
  const row = (reducedRow: number) => Math.min(ph, reducedRow * REDUCTION);
  const stillRight = reducedRight >= reduced.pixels.pw ? pw : reducedRight * REDUCTION;
  const stillTop = row(bands[0].stillTop);
  const still = s.layers.get(
    'aurora',
    `${key}|${stillRight}`,
    { x: 0, y: stillTop, width: pw, height: ph - stillTop },
    scale,
    (layer) => {
      layer.globalCompositeOperation = 'lighter';
      for (const band of bands) {
        layer.fillStyle = bandGradient(layer, s, band.l, peakAlpha);
        layer.fillRect(0, row(band.stillTop) / scale, stillRight / scale, h - row(band.stillTop) / scale);
      }
    },
  );
  return {
    key: `${key}|${stillRight}`,
    paint(layer) {
      layer.globalCompositeOperation = 'lighter';
      layer.setTransform(1, 0, 0, 1, 0, 0);
      copyLayerPart(layer, still, 0, stillTop, stillRight, ph - stillTop);
      layer.setTransform(scale, 0, 0, scale, 0, 0);
      layer.globalCompositeOperation = 'source-over';
    },
  };
}

/**
 * The edges move every frame and cover much of the canvas between them; they are soft, faint
 * light, so they are drawn at half the canvas's size and laid on it enlarged.
 */
const REDUCTION = 2;

function reducedScene(s: Scene): Scene {
  const { pw, ph, scale } = s.pixels;
  return { ...s, pixels: { pw: Math.ceil(pw / REDUCTION), ph: Math.ceil(ph / REDUCTION), scale: scale / REDUCTION } };
}

/**
 * Seven wide bands each shade most of the canvas with a gradient, which software rendering cannot
 * afford every frame. A band's top edge only moves within a known strip, so everything below that
 * strip lies in the background's picture (above), and within the strip whole pixel columns under the edge
 * are copied from a picture of the band's gradient; only the sliver along the edge itself is shaded.
 */
export function drawAurora(ctx: Ctx, s: Scene): void {
  const reduced = reducedScene(s);
  const layout = auroraLayout(reduced);
  const top = layout.bands[0].reachTop;
  const area = { x: 0, y: top, width: reduced.pixels.pw, height: Math.max(1, layout.bands[BANDS - 1].stillTop - top) };
  const moving = s.layers.scratch('aurora-moving', area, reduced.pixels.scale);
  // Only the rows from the highest edge of this frame down carry anything.
  const from = Math.min(area.height - 1, Math.max(0, drawMovingBands(moving.layer.ctx, reduced, layout, area) - top));
  const { scale } = s.pixels;
  ctx.globalCompositeOperation = 'lighter';
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  // Smoothing would soften where each band meets its still part, and show there as a faint line.
  ctx.imageSmoothingEnabled = false;
  const rows = area.height - from;
  ctx.drawImage(
    moving.layer.canvas,
    0,
    from,
    area.width,
    rows,
    0,
    (top + from) * REDUCTION,
    area.width * REDUCTION,
    rows * REDUCTION,
  );
  ctx.imageSmoothingEnabled = true;
  ctx.setTransform(scale, 0, 0, scale, 0, 0);
  ctx.globalCompositeOperation = 'source-over';
}

/**
 * Each band's part above its still row, added up on a picture that begins at `origin` of the
 * canvas; gives the highest pixel row drawn on.
 */
function drawMovingBands(ctx: Ctx, s: Scene, layout: AuroraLayout, origin: PixelArea): number {
  const { w, h } = s;
  const { scale } = s.pixels;
  const { step, lastX, stillRight, peakAlpha, key, bands } = layout;
  const pixelGrid = () => ctx.setTransform(1, 0, 0, 1, -origin.x, -origin.y);
  const drawingScale = () => ctx.setTransform(scale, 0, 0, scale, -origin.x, -origin.y);
  ctx.globalCompositeOperation = 'lighter';
  const ys = new Float64Array(Math.floor(lastX / step) + 1);
  let highest = Infinity;
  for (const band of bands) {
    const { l, base, stillTop: bottom } = band;
    const area: PixelArea = { x: 0, y: band.reachTop, width: stillRight, height: bottom - band.reachTop };
    const picture = s.layers.get(`aurora-${l}`, key, area, scale, (layer) => {
      layer.fillStyle = bandGradient(layer, s, l, peakAlpha);
      layer.fillRect(0, 0, w, h);
    });
    for (let i = 0; i < ys.length; i++) {
      const x = i * step;
      ys[i] =
        base +
        Math.sin((x / w) * 6 + s.e * 0.0009 + l) * h * 0.06 +
        Math.sin((x / w) * 13 + s.e * 0.0005) * h * 0.03 -
        levelAt(s, x / w) * h * 0.22;
    }
    highest = Math.min(highest, base, ...ys);
    // The edge, then back along the tops of the copied columns.
    ctx.beginPath();
    ctx.moveTo(-20, base);
    for (let i = 0; i < ys.length; i++) ctx.lineTo(i * step, ys[i]);
    ctx.lineTo(w + 20, h);
    ctx.lineTo(stillRight / scale, h);
    const columns = copiedColumns(ys, step, scale, stillRight, band);
    for (let c = columns.length - 1; c >= 0; c--) {
      const { x0, x1, top } = columns[c];
      ctx.lineTo(x1 / scale, top / scale);
      ctx.lineTo(x0 / scale, top / scale);
    }
    ctx.lineTo(-20, columns.length > 0 ? columns[0].top / scale : h);
    ctx.closePath();
    ctx.fillStyle = bandGradient(ctx, s, l, peakAlpha);
    ctx.fill();

    pixelGrid();
    for (const { x0, x1, top } of columns) copyLayerPart(ctx, picture, x0, top, x1 - x0, bottom - top);
    drawingScale();
  }
  ctx.globalCompositeOperation = 'source-over';
  // Smoothed edges reach a pixel past the path.
  return Math.floor(highest * scale) - 1;
}

interface Column {
  x0: number;
  x1: number;
  /** First pixel row wholly under the edge. */
  top: number;
}

/**
 * Pixel columns under the edge, to be copied. Each copy costs about as much as shading a few
 * thousand pixels, so neighbours merge while the sliver left to shade stays that small.
 */
function copiedColumns(ys: Float64Array, step: number, scale: number, right: number, band: Band): Column[] {
  const columns: Column[] = [];
  let extra = 0;
  for (let x0 = 0; x0 < right; x0 += COLUMN) {
    const x1 = Math.min(right, x0 + COLUMN);
    const lowest = lowestEdge(ys, step, x0 / scale, x1 / scale);
    const top = Math.max(band.reachTop, Math.min(band.stillTop, Math.ceil(lowest * scale)));
    const last = columns[columns.length - 1];
    if (last) {
      const merged = Math.max(last.top, top);
      const added = extra + (merged - last.top) * (last.x1 - last.x0) + (merged - top) * (x1 - x0);
      if (added <= MERGE_SLIVER) {
        last.x1 = x1;
        last.top = merged;
        extra = added;
        continue;
      }
    }
    columns.push({ x0, x1, top });
    extra = 0;
  }
  return columns;
}

interface Band {
  l: number;
  base: number;
  /** First pixel row that the band covers in every frame. */
  stillTop: number;
  /** Highest pixel row that the band's edge can reach. */
  reachTop: number;
}

function bandGeometry(s: Scene, l: number, ph: number): Band {
  const base = s.h * (0.3 + (l / BANDS) * 0.34);
  // The waves swing the edge by at most 0.09 h either way, and a full level lifts it by 0.22 h more.
  const stillTop = Math.min(ph, Math.ceil((base + s.h * 0.09) * s.pixels.scale));
  const reachTop = Math.max(0, Math.min(stillTop, Math.floor((base - s.h * 0.31) * s.pixels.scale)));
  return { l, base, stillTop, reachTop };
}

function bandGradient(ctx: Ctx, s: Scene, l: number, peakAlpha: number): CanvasGradient {
  const f = l / BANDS;
  const g = ctx.createLinearGradient(0, s.h * (0.15 + f * 0.5), s.w, s.h * (0.6 + f * 0.3));
  g.addColorStop(0, colorWithAlpha(colorAt(s, l), 0));
  g.addColorStop(0.5, colorWithAlpha(colorAt(s, l), peakAlpha));
  g.addColorStop(1, colorWithAlpha(colorAt(s, l + 1), 0));
  return g;
}

/** The lowest point (largest y) of the edge between x0 and x1, the edge running straight between points. */
function lowestEdge(ys: Float64Array, step: number, x0: number, x1: number): number {
  const at = (x: number) => {
    const i = Math.min(ys.length - 1, Math.max(0, Math.floor(x / step)));
    if (i >= ys.length - 1) return ys[ys.length - 1];
    return ys[i] + (ys[i + 1] - ys[i]) * (x / step - i);
  };
  let lowest = Math.max(at(x0), at(x1));
  for (let i = Math.ceil(x0 / step); i * step < x1 && i < ys.length; i++) lowest = Math.max(lowest, ys[i]);
  return lowest;
}
