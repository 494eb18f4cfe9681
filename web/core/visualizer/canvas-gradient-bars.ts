import type { CachedLayer, LayerCache } from './canvas-layers';
import { addRoundedBar, verticalGradient, type Ctx } from './canvas-paint';

/** Rows of the cut-out gradient: finer than any bar's height in pixels, so no step shows. */
const STRIP_ROWS = 1024;

/**
 * Shading a gradient costs software rendering several times what copying pixels does, and a
 * spectrum's bars cover much of the picture. Each bar's straight middle is therefore copied from
 * one finished column of the three-colour gradient, stretched to the part of the gradient it shows;
 * only its rounded ends are shaded. The seams lie on whole pixel rows and columns, so nothing shows there.
 */
export class GradientBars {
  private readonly strip: CachedLayer;

  constructor(
    private readonly ctx: Ctx,
    layers: LayerCache,
    private readonly colors: readonly string[],
    private readonly scale: number,
  ) {
    const area = { x: 0, y: 0, width: 1, height: STRIP_ROWS };
    this.strip = layers.get('bar-gradient', colors.join('|'), area, 1, (layer) => {
      layer.fillStyle = verticalGradient(layer, colors, 0, STRIP_ROWS);
      layer.fillRect(0, 0, 1, STRIP_ROWS);
    });
  }

  /** Fills the rounded bar (x, y, w, h, radius r) with the vertical gradient running from `top` to `bottom`. */
  fill(x: number, y: number, w: number, h: number, r: number, top: number, bottom: number): void {
    const { ctx, scale } = this;
    const bodyTop = Math.ceil((y + r) * scale) / scale;
    const bodyBottom = Math.floor((y + h - r) * scale) / scale;
    const gradient = verticalGradient(ctx, this.colors, top, bottom);
    ctx.fillStyle = gradient;
    // Short bars, and bars reaching past the gradient's ends, where it holds its end colours, are shaded whole.
    if (bodyBottom <= bodyTop || w * scale < 2 || y < top || y + h > bottom) {
      ctx.beginPath();
      addRoundedBar(ctx, x, y, w, h, r);
      ctx.fill();
      return;
    }
    const left = Math.ceil(x * scale) / scale;
    const right = Math.floor((x + w) * scale) / scale;
    const pixel = 1 / scale;
    const rows = [row(bodyTop), row(bodyBottom) - row(bodyTop)] as const;
    const column = (at: number, width: number, coverage: number) => {
      if (coverage <= 0) return;
      ctx.globalAlpha = alpha * Math.min(1, coverage);
      ctx.drawImage(this.strip.layer.canvas, 0, rows[0], 1, rows[1], at, bodyTop, width, bodyBottom - bodyTop);
    };
    const alpha = ctx.globalAlpha;
    ctx.imageSmoothingEnabled = false;
    column(left, right - left, 1);
    // A side that falls inside a pixel column covers that column in part, as a smoothed edge does.
    column(left - pixel, pixel, (left - x) * scale);
    column(right, pixel, (x + w - right) * scale);
    ctx.globalAlpha = alpha;
    ctx.imageSmoothingEnabled = true;
    ctx.beginPath();
    roundedEnd(ctx, x, y, w, bodyTop - y, [r, r, 0, 0]);
    roundedEnd(ctx, x, bodyBottom, w, y + h - bodyBottom, [0, 0, r, r]);
    ctx.fill();

    function row(at: number): number {
      return ((at - top) / (bottom - top)) * STRIP_ROWS;
    }
  }
}

function roundedEnd(ctx: Ctx, x: number, y: number, w: number, h: number, radii: number[]): void {
  if (typeof ctx.roundRect === 'function') ctx.roundRect(x, y, w, h, radii);
  else ctx.rect(x, y, w, h);
}
