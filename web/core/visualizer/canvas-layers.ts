import type { Ctx } from './canvas-paint';

/** A rectangle of the canvas's pixels. */
export interface PixelArea {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** A picture of one area of the canvas, kept for what changes only with the size or the look. */
export interface Layer {
  canvas: CanvasImageSource & { width: number; height: number };
  ctx: Ctx;
}

export type LayerFactory = () => Layer;

/**
 * Layers are redrawn and copied from every frame. Copying from a document canvas makes Chromium
 * take a snapshot of it each time (as costly as drawing the frame); an offscreen canvas is copied
 * as it stands, so one is used wherever the engine has it.
 */
export function documentLayer(): Layer {
  if (typeof OffscreenCanvas === 'function') {
    const canvas = new OffscreenCanvas(1, 1);
    const ctx = canvas.getContext('2d');
    if (ctx) return { canvas, ctx: ctx as unknown as Ctx };
  }
  const canvas = document.createElement('canvas');
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('2D canvas unavailable');
  return { canvas, ctx };
}

interface Entry {
  layer: Layer;
  area: PixelArea;
  key: string;
  used: boolean;
}

/**
 * One layer per name, repainted only when its key or its area changes, so a frame copies a finished
 * picture in place of shading every pixel again. Layers a frame did not ask for are let go.
 */
export class LayerCache {
  private readonly entries = new Map<string, Entry>();

  constructor(private readonly make: LayerFactory) {}

  /** `paint` draws in CSS pixels of the whole canvas; the layer keeps only its area. */
  get(name: string, key: string, area: PixelArea, scale: number, paint: (ctx: Ctx) => void): CachedLayer {
    let entry = this.entries.get(name);
    if (!entry) {
      entry = { layer: this.make(), area, key: '', used: true };
      this.entries.set(name, entry);
    }
    entry.used = true;
    const fullKey = `${area.x},${area.y},${area.width},${area.height}@${scale}|${key}`;
    if (entry.key !== fullKey) {
      const { canvas, ctx } = entry.layer;
      canvas.width = area.width;
      canvas.height = area.height;
      ctx.setTransform(scale, 0, 0, scale, -area.x, -area.y);
      paint(ctx);
      entry.area = area;
      entry.key = fullKey;
    }
    return entry;
  }

  /** An empty layer over the given area, for drawing that one frame gathers before copying it once. */
  scratch(name: string, area: PixelArea, scale: number): CachedLayer {
    const entry = this.get(name, 'scratch', area, scale, () => {});
    const { ctx } = entry.layer;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.globalAlpha = 1;
    ctx.globalCompositeOperation = 'source-over';
    ctx.clearRect(0, 0, area.width, area.height);
    ctx.setTransform(scale, 0, 0, scale, -area.x, -area.y);
    return entry;
  }

  /** Lets go of the layers the last frame did not use: another preset's pictures hold memory. */
  endFrame(): void {
    for (const [name, entry] of this.entries) {
      if (entry.used) {
        entry.used = false;
        continue;
      }
      this.release(name, entry);
    }
  }

  /** Lets go of every layer: the canvas they serve is gone. */
  clear(): void {
    for (const [name, entry] of this.entries) this.release(name, entry);
  }

  private release(name: string, entry: Entry): void {
    // A zero-sized canvas drops its pixels now, not when the collector reaches it.
    entry.layer.canvas.width = 0;
    entry.layer.canvas.height = 0;
    this.entries.delete(name);
  }
}

export interface CachedLayer {
  layer: Layer;
  area: PixelArea;
}

/** Copies a layer pixel for pixel onto the canvas at the current opacity and blending. */
export function paintLayer(ctx: Ctx, cached: CachedLayer, scale: number): void {
  const { x, y, width, height } = cached.area;
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  copyLayerPart(ctx, cached, x, y, width, height);
  ctx.setTransform(scale, 0, 0, scale, 0, 0);
}

/** Copies a part of a layer, given in canvas pixels; the drawing transform must be the identity. */
export function copyLayerPart(
  ctx: Ctx,
  cached: CachedLayer,
  x: number,
  y: number,
  width: number,
  height: number,
): void {
  if (width <= 0 || height <= 0) return;
  ctx.drawImage(cached.layer.canvas, x - cached.area.x, y - cached.area.y, width, height, x, y, width, height);
}
