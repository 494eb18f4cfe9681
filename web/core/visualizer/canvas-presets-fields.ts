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
  const points: number[] = [];
  let reach = 0;
  for (let j = 0; j < 180; j++) {
    const x = j / 180;
    const angle = x * TAU + s.e * 0.00012;
    angles.push(angle);
    const r = r0 * (1 + levelAt(s, x) * 0.72) + Math.sin(s.e * 0.001 + x * 18) * 6;
    reach = Math.max(reach, r);
    points.push(s.cx + Math.cos(angle) * r, s.cy + Math.sin(angle) * r);
  }
  const fill = (target: Ctx) => {
    target.beginPath();
    target.moveTo(points[0], points[1]);
    for (let i = 2; i < points.length; i += 2) target.lineTo(points[i], points[i + 1]);
    target.closePath();
    const g = target.createRadialGradient(s.cx, s.cy, r0 * 0.1, s.cx, s.cy, r0 * 1.9);
    g.addColorStop(0, s.colors[0]);
    g.addColorStop(0.55, s.colors[1]);
    g.addColorStop(1, colorWithAlpha(s.colors[2], 0.25));
    target.fillStyle = g;
    target.globalAlpha = 0.94;
    target.fill();
    target.globalAlpha = 1;
  };
  if (s.heavyEffects) blobShadow(ctx, s, reach, fill);
  fill(ctx);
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

/** How much smaller than the canvas the blob's glow is blurred. */
const SHADOW_REDUCTION = 2;

/**
 * Blurring at full size cost the blob most of its frame in software. The glow is a soft blur
 * anyway, so it is cast on a picture of half the size around the blob and laid on the canvas
 * enlarged; the blob itself is then filled sharp on top, as a shadowed fill draws it.
 */
function blobShadow(ctx: Ctx, s: Scene, reach: number, fill: (target: Ctx) => void): void {
  const { scale, pw, ph } = s.pixels;
  const blur = 20 * s.glow;
  // A blur reaches about three times its deviation, half the blur, past the shape.
  const margin = Math.ceil(reach * scale + blur * 1.5 + 2);
  const x0 = Math.max(0, Math.floor(s.cx * scale) - margin);
  const y0 = Math.max(0, Math.floor(s.cy * scale) - margin);
  const x1 = Math.min(pw, Math.ceil(s.cx * scale) + margin);
  const y1 = Math.min(ph, Math.ceil(s.cy * scale) + margin);
  const k = SHADOW_REDUCTION;
  const area = {
    x: Math.floor(x0 / k),
    y: Math.floor(y0 / k),
    width: Math.ceil((x1 - x0) / k) + 1,
    height: Math.ceil((y1 - y0) / k) + 1,
  };
  const cast = s.layers.scratch('blob-shadow', area, scale / k);
  const layer = cast.layer.ctx;
  // The shape is drawn beside the picture and only its shadow is moved onto it.
  const away = area.width + blur;
  layer.translate(-away / (scale / k), 0);
  layer.shadowOffsetX = away;
  layer.shadowBlur = blur / k;
  layer.shadowColor = s.colors[1];
  fill(layer);
  layer.shadowBlur = 0;
  layer.shadowOffsetX = 0;
  layer.shadowColor = 'rgba(0, 0, 0, 0)';
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.drawImage(
    cast.layer.canvas,
    0,
    0,
    area.width,
    area.height,
    area.x * k,
    area.y * k,
    area.width * k,
    area.height * k,
  );
  ctx.setTransform(scale, 0, 0, scale, 0, 0);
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
