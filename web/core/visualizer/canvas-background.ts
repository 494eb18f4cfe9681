import { paintLayer } from './canvas-layers';
import { colorWithAlpha, type Ctx } from './canvas-paint';
import { wholeCanvas, type Scene } from './canvas-scene';

export function paintBackground(ctx: Ctx, s: Scene, background: string): void {
  ctx.fillStyle = background;
  ctx.fillRect(0, 0, s.w, s.h);
  const key = [`${s.w}x${s.h}`, ...s.colors, background].join('|');
  const glow = s.layers.get('background', key, wholeCanvas(s), s.pixels.scale, (layer) => {
    const g = layer.createRadialGradient(s.w / 2, s.h / 2, 0, s.w / 2, s.h / 2, Math.max(s.w, s.h) * 0.62);
    g.addColorStop(0, colorWithAlpha(s.colors[0], 0.16));
    g.addColorStop(0.45, colorWithAlpha(s.colors[1], 0.07));
    g.addColorStop(1, 'rgba(0, 0, 0, 0)');
    layer.fillStyle = g;
    layer.fillRect(0, 0, s.w, s.h);
  });
  const breath = 0.5 + 0.5 * Math.sin(s.e * 0.0008);
  ctx.globalAlpha = Math.min(1, 0.85 + breath * 0.15 + s.k * 0.25);
  paintLayer(ctx, glow, s.pixels.scale);
  ctx.globalAlpha = 1;
}
