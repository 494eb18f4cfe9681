import type { Ctx } from './canvas-paint';

/** A canvas the size of the visualizer's pixels, for what changes only with the size or the look. */
export interface Layer {
  canvas: CanvasImageSource & { width: number; height: number };
  ctx: Ctx;
}

export type LayerFactory = () => Layer;

export function documentLayer(): Layer {
  const canvas = document.createElement('canvas');
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('2D canvas unavailable');
  return { canvas, ctx };
}

interface Entry {
  layer: Layer;
  key: string;
}

/**
 * Keeps one layer per name and repaints it only when its key or the pixel size changes, so a frame
 * copies a finished picture in place of shading every pixel again.
 */
export class LayerCache {
  private readonly entries = new Map<string, Entry>();

  constructor(private readonly make: LayerFactory) {}

  get(name: string, key: string, size: PixelSize, paint: (ctx: Ctx) => void): Layer {
    let entry = this.entries.get(name);
    if (!entry) {
      entry = { layer: this.make(), key: '' };
      this.entries.set(name, entry);
    }
    const { layer } = entry;
    const fullKey = `${size.pw}x${size.ph}|${key}`;
    if (entry.key !== fullKey) {
      layer.canvas.width = size.pw;
      layer.canvas.height = size.ph;
      layer.ctx.setTransform(size.scale, 0, 0, size.scale, 0, 0);
      layer.ctx.clearRect(0, 0, size.pw / size.scale, size.ph / size.scale);
      paint(layer.ctx);
      entry.key = fullKey;
    }
    return layer;
  }
}

export interface PixelSize {
  pw: number;
  ph: number;
  scale: number;
}

/** Copies a layer pixel for pixel onto the canvas, at the current opacity and blending. */
export function paintLayer(ctx: Ctx, layer: Layer, size: PixelSize): void {
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.drawImage(layer.canvas, 0, 0);
  ctx.setTransform(size.scale, 0, 0, size.scale, 0, 0);
}
