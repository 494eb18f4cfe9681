import { GradientBars } from './canvas-gradient-bars';
import { addRoundedBar, colorWithAlpha, smoothLine, verticalGradient, type Ctx } from './canvas-paint';
import { levelAt, type Scene } from './canvas-scene';

function barLayout(w: number, n: number, gapFactor: number) {
  const gap = Math.max(2, (w / n) * gapFactor);
  return { gap, b: (w - gap * (n - 1)) / n };
}

export function drawBars(ctx: Ctx, s: Scene): void {
  const n = s.w < 700 ? 40 : 64;
  const { gap, b } = barLayout(s.w, n, 0.26);
  const y0 = s.h * 0.82;
  const H = s.h * 0.62;
  const r = Math.min(b / 2, 6);
  const bars = new GradientBars(ctx, s.layers, s.colors, s.pixels.scale);
  for (let j = 0; j < n; j++) {
    const height = Math.max(3, levelAt(s, j / (n - 1)) ** 1.2 * H);
    bars.fill(j * (b + gap), y0 - height, b, height, r, y0 - height, y0);
  }
  // The reflections lie below the end of each bar's gradient, where it holds its last colour.
  ctx.fillStyle = s.colors[2];
  ctx.globalAlpha = 0.14;
  ctx.beginPath();
  for (let j = 0; j < n; j++) {
    const height = Math.max(3, levelAt(s, j / (n - 1)) ** 1.2 * H);
    addRoundedBar(ctx, j * (b + gap), y0 + 5, b, Math.min(height * 0.28, H * 0.22), r);
  }
  ctx.fill();
  ctx.globalAlpha = 1;
  ctx.fillStyle = colorWithAlpha(s.colors[0], 0.28);
  ctx.fillRect(0, y0, s.w, 1);
}

export function drawMirror(ctx: Ctx, s: Scene): void {
  const n = s.w < 700 ? 32 : 48;
  const { gap, b } = barLayout(s.w, n, 0.22);
  const y0 = s.h / 2;
  const H = s.h * 0.46;
  const bars = new GradientBars(ctx, s.layers, s.colors, s.pixels.scale);
  for (let j = 0; j < n; j++) {
    const v = levelAt(s, j / (n - 1)) ** 1.15;
    const height = Math.max(2, v * H);
    const x = j * (b + gap);
    ctx.globalAlpha = 0.92;
    bars.fill(x, y0 - height, b, height, 4, y0 - height, y0 + height);
    ctx.globalAlpha = 0.34;
    bars.fill(x, y0 + 4, b, height * 0.55, 4, y0 - height, y0 + height);
    ctx.globalAlpha = 1;
  }
  const sheen = (Math.sin(s.e * 0.0009) * 0.5 + 0.5) * s.w;
  // The sheen only slides sideways: one finished row of it is stretched down the canvas, in place
  // of shading its 280 px gradient over the whole height every frame.
  const { scale } = s.pixels;
  const width = Math.ceil(280 * scale);
  const row = s.layers.get('mirror-sheen', 'sheen', { x: 0, y: 0, width, height: 1 }, scale, (layer) => {
    const g = layer.createLinearGradient(0, 0, 280, 0);
    g.addColorStop(0, 'rgba(255, 255, 255, 0)');
    g.addColorStop(0.5, 'rgba(255, 255, 255, 0.1)');
    g.addColorStop(1, 'rgba(255, 255, 255, 0)');
    layer.fillStyle = g;
    layer.fillRect(0, 0, 280, 1 / scale);
  });
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.drawImage(row.layer.canvas, 0, 0, width, 1, (sheen - 140) * scale, 0, width, s.pixels.ph);
  ctx.setTransform(scale, 0, 0, scale, 0, 0);
}

export function drawEqualizer(ctx: Ctx, s: Scene): void {
  const n = s.w < 700 ? 36 : 56;
  const { gap, b } = barLayout(s.w, n, 0.3);
  const y0 = s.h * 0.5;
  const H = s.h * 0.36;
  const half = (j: number) => Math.max(2, levelAt(s, j / (n - 1)) ** 1.2 * H);
  const bars = new GradientBars(ctx, s.layers, s.colors, s.pixels.scale);
  ctx.globalAlpha = 0.9;
  for (let j = 0; j < n; j++)
    bars.fill(j * (b + gap), y0 - half(j), b, 2 * half(j), Math.min(b / 2, 3), y0 - H, y0 + H);
  ctx.fillStyle = s.colors[2];
  ctx.globalAlpha = 0.8;
  for (let j = 0; j < n; j++) ctx.fillRect(j * (b + gap), y0 - half(j) - 4, b, 2);
  ctx.globalAlpha = 1;
}

export function drawWave(ctx: Ctx, s: Scene): void {
  const y0 = s.h * 0.52;
  const A = s.h * 0.34;
  const points: Array<[number, number]> = [];
  for (let j = 0; j < 64; j++) {
    const offset = (Math.sin(s.e * 0.0012 + j * 0.28) * 0.006 - (s.levels[j] ?? 0) * 0.5) * A * 2;
    points.push([(j * s.w) / 63, y0 + offset]);
  }
  ctx.strokeStyle = verticalGradient(ctx, s.colors, y0 - A, y0 + A);
  ctx.lineWidth = Math.max(2, s.h * 0.004);
  ctx.lineJoin = 'round';
  ctx.lineCap = 'round';
  smoothLine(ctx, points);
  ctx.stroke();
  ctx.globalAlpha = 0.45;
  smoothLine(
    ctx,
    points.map(([x, y]) => [x, 2 * y0 - y] as [number, number]),
  );
  ctx.stroke();
  ctx.globalAlpha = 1;
}
