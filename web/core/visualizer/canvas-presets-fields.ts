import { colorWithAlpha, disc, line, type Ctx } from './canvas-paint';
import { colorAt, levelAt, type Scene } from './canvas-scene';

const TAU = Math.PI * 2;

export function drawGrid(ctx: Ctx, s: Scene): void {
  const y0 = s.h * 0.42;
  ctx.lineWidth = 1.4;
  ctx.strokeStyle = s.colors[0];
  for (let j = 0; j <= 28; j++) {
    const x = j / 28;
    ctx.globalAlpha = 0.22 + levelAt(s, x) * 0.5;
    line(ctx, s.w / 2 + (x - 0.5) * s.w * 0.12, y0, (x - 0.5) * s.w * 2.2 + s.w / 2, s.h + 20);
  }
  ctx.strokeStyle = s.colors[2];
  const drift = (s.e * 0.00018) % 1;
  for (let j = 0; j < 16; j++) {
    const q = (j / 16 + drift) % 1;
    const y = y0 + q ** 2.2 * (s.h - y0);
    ctx.globalAlpha = 0.1 + levelAt(s, q) * 0.7;
    line(ctx, 0, y, s.w, y);
  }
  ctx.globalAlpha = 1;
}

export function drawStars(ctx: Ctx, s: Scene): void {
  const n = Math.max(80, Math.round(220 * s.density));
  const speed = 0.35 + s.k * 2.4;
  const reach = Math.sqrt(s.w * s.w + s.h * s.h) * 0.6;
  for (let j = 0; j < n; j++) {
    const a = j * 12.9898;
    const angle = a % TAU;
    const z = 0.02 + ((a * 7.13) % 1) * 0.06;
    const q = (s.e * 0.00008 * (1 + speed) * (1 + z * 6) + (a % 1)) % 1;
    const v = levelAt(s, (j % 64) / 64);
    ctx.fillStyle = colorAt(s, j);
    ctx.globalAlpha = (1 - q) * (0.25 + v * 0.75);
    disc(ctx, s.cx + Math.cos(angle) * q * reach, s.cy + Math.sin(angle) * q * reach, 1 + (1 - q) * 3.4 * (0.4 + v));
  }
  ctx.globalAlpha = 1;
}

export function drawBlob(ctx: Ctx, s: Scene): void {
  const r0 = s.m * 0.2;
  const angles: number[] = [];
  ctx.beginPath();
  for (let j = 0; j < 180; j++) {
    const x = j / 180;
    const angle = x * TAU + s.e * 0.00012;
    angles.push(angle);
    const r = r0 * (1 + levelAt(s, x) * 0.72) + Math.sin(s.e * 0.001 + x * 18) * 6;
    const px = s.cx + Math.cos(angle) * r;
    const py = s.cy + Math.sin(angle) * r;
    if (j === 0) ctx.moveTo(px, py);
    else ctx.lineTo(px, py);
  }
  ctx.closePath();
  const g = ctx.createRadialGradient(s.cx, s.cy, r0 * 0.1, s.cx, s.cy, r0 * 1.9);
  g.addColorStop(0, s.colors[0]);
  g.addColorStop(0.55, s.colors[1]);
  g.addColorStop(1, colorWithAlpha(s.colors[2], 0.25));
  ctx.fillStyle = g;
  ctx.globalAlpha = 0.94;
  if (s.heavyEffects) {
    ctx.shadowBlur = 20 * s.glow;
    ctx.shadowColor = s.colors[1];
  }
  ctx.fill();
  ctx.shadowBlur = 0;
  ctx.globalAlpha = 1;
  ctx.strokeStyle = s.colors[2];
  ctx.lineWidth = 1.6;
  for (let j = 0; j < 180; j += 3) {
    const v = levelAt(s, j / 180);
    const cos = Math.cos(angles[j]);
    const sin = Math.sin(angles[j]);
    const outer = r0 * (1 + v * 0.95);
    ctx.globalAlpha = 0.16 + v * 0.4;
    line(ctx, s.cx + cos * r0 * 0.9, s.cy + sin * r0 * 0.9, s.cx + cos * outer, s.cy + sin * outer);
  }
  ctx.globalAlpha = 1;
}

export function drawDots(ctx: Ctx, s: Scene): void {
  const cell = Math.max(24, Math.round(46 / Math.max(0.35, s.density)));
  const cols = Math.max(16, Math.round(s.w / cell));
  const rows = Math.max(8, Math.round(s.h / cell));
  const cw = s.w / cols;
  const ch = s.h / rows;
  const size = Math.min(cw, ch) * 0.34;
  for (let r = 0; r < rows; r++) {
    const wave = 0.55 + 0.45 * Math.sin(s.e * 0.0016 + r * 0.5);
    for (let c = 0; c < cols; c++) {
      const v = levelAt(s, c / (cols - 1)) * wave;
      ctx.fillStyle = colorAt(s, c + r);
      ctx.globalAlpha = 0.12 + Math.min(0.88, v * 0.95);
      disc(ctx, c * cw + cw / 2, r * ch + ch / 2, 1.2 + v * size);
    }
  }
  ctx.globalAlpha = 1;
}
