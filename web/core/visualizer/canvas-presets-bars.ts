import { addRoundedBar, colorWithAlpha, roundedBar, smoothLine, verticalGradient, type Ctx } from './canvas-paint';
import { paintLayer } from './canvas-layers';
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
  for (let j = 0; j < n; j++) {
    const v = levelAt(s, j / (n - 1)) ** 1.2;
    const height = Math.max(3, v * H);
    const x = j * (b + gap);
    ctx.fillStyle = verticalGradient(ctx, s.colors, y0 - height, y0);
    roundedBar(ctx, x, y0 - height, b, height, Math.min(b / 2, 6));
    ctx.globalAlpha = 0.14;
    roundedBar(ctx, x, y0 + 5, b, Math.min(height * 0.28, H * 0.22), Math.min(b / 2, 6));
    ctx.globalAlpha = 1;
  }
  ctx.fillStyle = colorWithAlpha(s.colors[0], 0.28);
  ctx.fillRect(0, y0, s.w, 1);
}

export function drawMirror(ctx: Ctx, s: Scene): void {
  const n = s.w < 700 ? 32 : 48;
  const { gap, b } = barLayout(s.w, n, 0.22);
  const y0 = s.h / 2;
  const H = s.h * 0.46;
  for (let j = 0; j < n; j++) {
    const v = levelAt(s, j / (n - 1)) ** 1.15;
    const height = Math.max(2, v * H);
    const x = j * (b + gap);
    ctx.fillStyle = verticalGradient(ctx, s.colors, y0 - height, y0 + height);
    ctx.globalAlpha = 0.92;
    roundedBar(ctx, x, y0 - height, b, height, 4);
    ctx.globalAlpha = 0.34;
    roundedBar(ctx, x, y0 + 4, b, height * 0.55, 4);
    ctx.globalAlpha = 1;
  }
  const sheen = (Math.sin(s.e * 0.0009) * 0.5 + 0.5) * s.w;
  const g = ctx.createLinearGradient(sheen - 140, 0, sheen + 140, 0);
  g.addColorStop(0, 'rgba(255, 255, 255, 0)');
  g.addColorStop(0.5, 'rgba(255, 255, 255, 0.1)');
  g.addColorStop(1, 'rgba(255, 255, 255, 0)');
  ctx.fillStyle = g;
  // Beyond its 280 px the sheen is fully transparent: only its own width changes any pixel.
  const left = Math.max(0, sheen - 140);
  ctx.fillRect(left, 0, Math.min(s.w, sheen + 140) - left, s.h);
}

export function drawEqualizer(ctx: Ctx, s: Scene): void {
  const n = s.w < 700 ? 36 : 56;
  const { gap, b } = barLayout(s.w, n, 0.3);
  const y0 = s.h * 0.5;
  const H = s.h * 0.36;
  const { scale, pw } = s.pixels;
  // Shading narrow bars with a gradient is slow in software; every bar shares one gradient, so the
  // bars are cut as plain shapes from a finished picture of it and laid on the canvas in one copy.
  const top = Math.max(0, Math.floor((y0 - H) * scale));
  const area = { x: 0, y: top, width: pw, height: Math.min(s.pixels.ph, Math.ceil((y0 + H) * scale)) - top };
  const fill = s.layers.get('equalizer', s.colors.join('|'), area, scale, (layer) => {
    layer.fillStyle = verticalGradient(layer, s.colors, y0 - H, y0 + H);
    layer.fillRect(0, 0, s.w, s.h);
  });
  const half = (j: number) => Math.max(2, levelAt(s, j / (n - 1)) ** 1.2 * H);
  ctx.save();
  ctx.beginPath();
  for (let j = 0; j < n; j++) addRoundedBar(ctx, j * (b + gap), y0 - half(j), b, 2 * half(j), Math.min(b / 2, 3));
  ctx.clip();
  ctx.globalAlpha = 0.9;
  paintLayer(ctx, fill, scale);
  ctx.restore();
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
