import { circle, colorWithAlpha, disc, line, type Ctx } from './canvas-paint';
import { paintLayer } from './canvas-layers';
import { colorAt, discArea, finePixels, levelAt, wholeCanvas, type Scene } from './canvas-scene';

const TAU = Math.PI * 2;

export function drawRings(ctx: Ctx, s: Scene): void {
  const r0 = s.m * 0.22;
  const n = Math.max(24, Math.round(96 * s.density));
  const inner = r0 * (0.92 + s.k * 0.35);
  ctx.lineWidth = Math.max(2, ((TAU * inner) / n) * 0.5);
  for (let j = 0; j < n; j++) {
    const x = j / n;
    const v = levelAt(s, x);
    const angle = x * TAU + s.e * 0.00016;
    const outer = inner + v * s.m * 0.26;
    const cos = Math.cos(angle);
    const sin = Math.sin(angle);
    const ox = s.cx + cos * outer;
    const oy = s.cy + sin * outer;
    const g = ctx.createLinearGradient(s.cx, s.cy, ox, oy);
    g.addColorStop(0, s.colors[1]);
    g.addColorStop(1, s.colors[0]);
    ctx.strokeStyle = g;
    ctx.globalAlpha = 0.35 + v * 0.65;
    line(ctx, s.cx + cos * inner, s.cy + sin * inner, ox, oy);
    ctx.globalAlpha = 1;
  }
}

export function drawRadial(ctx: Ctx, s: Scene): void {
  const r0 = s.m * 0.19;
  const n = Math.max(32, Math.round(96 * s.density));
  ctx.lineWidth = Math.max(2, ((TAU * r0) / n) * 0.6);
  ctx.lineCap = 'round';
  for (let j = 0; j < n; j++) {
    const x = j / n;
    const v = levelAt(s, x);
    const angle = x * TAU - s.e * 0.00012;
    const length = 6 + v * s.m * 0.3;
    const cos = Math.cos(angle);
    const sin = Math.sin(angle);
    ctx.strokeStyle = s.colors[j % 2];
    ctx.globalAlpha = 0.45 + v * 0.55;
    line(ctx, s.cx + cos * r0, s.cy + sin * r0, s.cx + cos * (r0 + length), s.cy + sin * (r0 + length));
    ctx.globalAlpha = 1;
  }
  ctx.lineCap = 'butt';
  ctx.strokeStyle = s.colors[2];
  ctx.lineWidth = 2;
  ctx.globalAlpha = 0.5;
  circle(ctx, s.cx, s.cy, r0 * (1 + s.k * 0.08));
  ctx.globalAlpha = 1;
}

export function drawOrb(ctx: Ctx, s: Scene, mid: number): void {
  const r0 = s.m * 0.17;
  const p = r0 * (1 + s.k * 0.42);
  const n = Math.max(32, Math.round(72 * s.density));
  ctx.strokeStyle = s.colors[2];
  ctx.lineWidth = Math.max(1.5, p * 0.02);
  for (let j = 0; j < n; j++) {
    const x = j / n;
    const angle = x * TAU + s.e * 0.0002;
    const v = s.levels[Math.floor(x * 63)] ?? 0;
    const cos = Math.cos(angle);
    const sin = Math.sin(angle);
    const outer = p + v * r0 * 0.9;
    ctx.globalAlpha = 0.25 + v * 0.5;
    line(ctx, s.cx + cos * p * 0.9, s.cy + sin * p * 0.9, s.cx + cos * outer, s.cy + sin * outer);
    ctx.globalAlpha = 1;
  }
  const radius = finePixels(p + mid * r0 * 0.15);
  const sphereSize = finePixels(p);
  const key = [sphereSize, radius, ...s.colors].join('|');
  const sphere = s.layers.get('orb', key, discArea(s, s.cx, s.cy, radius), s.pixels.scale, (layer) => {
    const g = layer.createRadialGradient(
      s.cx - sphereSize * 0.3,
      s.cy - sphereSize * 0.35,
      sphereSize * 0.05,
      s.cx,
      s.cy,
      sphereSize,
    );
    g.addColorStop(0, '#ffffff');
    g.addColorStop(0.35, s.colors[0]);
    g.addColorStop(0.75, s.colors[1]);
    g.addColorStop(1, colorWithAlpha(s.colors[2], 0.2));
    layer.fillStyle = g;
    disc(layer, s.cx, s.cy, radius);
  });
  ctx.globalAlpha = 0.92;
  paintLayer(ctx, sphere, s.pixels.scale);
  ctx.globalAlpha = 1;
}

export function drawPulse(ctx: Ctx, s: Scene): void {
  const f = s.m * (0.08 + s.k * 0.06);
  for (let j = 0; j < 6; j++) {
    const q = (s.e * 0.00035 + j / 6) % 1;
    ctx.strokeStyle = colorAt(s, j);
    ctx.globalAlpha = (1 - q) * (0.4 + s.k * 0.5);
    ctx.lineWidth = 2 + (1 - q) * 10 * (0.3 + s.k);
    circle(ctx, s.cx, s.cy, f + q * s.m * 0.6);
    ctx.globalAlpha = 1;
  }
  const radius = finePixels(3 * f);
  const core = Math.round((0.5 + s.k * 0.4) * 255) / 255;
  const glow = s.layers.get(
    'pulse',
    [radius, core, s.colors[0]].join('|'),
    discArea(s, s.cx, s.cy, radius),
    s.pixels.scale,
    (layer) => {
      const g = layer.createRadialGradient(s.cx, s.cy, 0, s.cx, s.cy, radius);
      g.addColorStop(0, `rgba(255, 255, 255, ${core})`);
      g.addColorStop(0.4, colorWithAlpha(s.colors[0], 0.28));
      g.addColorStop(1, 'rgba(0, 0, 0, 0)');
      layer.fillStyle = g;
      disc(layer, s.cx, s.cy, radius);
    },
  );
  paintLayer(ctx, glow, s.pixels.scale);
}

export function drawTunnel(ctx: Ctx, s: Scene): void {
  const n = Math.max(10, Math.round(26 * s.density));
  const R = Math.sqrt(s.w * s.w + s.h * s.h) * 0.55;
  // Additive strokes are slow in software. Rings further apart than their width never touch, so
  // drawn plainly onto an empty layer that is then added once, they add up to the same picture.
  const widest = 1.5 + 7;
  if (R / n < widest + 2) {
    ctx.globalCompositeOperation = 'lighter';
    strokeTunnel(ctx, s, n, R);
    ctx.globalCompositeOperation = 'source-over';
    return;
  }
  const rings = s.layers.scratch('tunnel', wholeCanvas(s), s.pixels.scale);
  strokeTunnel(rings.layer.ctx, s, n, R);
  ctx.globalCompositeOperation = 'lighter';
  paintLayer(ctx, rings, s.pixels.scale);
  ctx.globalCompositeOperation = 'source-over';
}

function strokeTunnel(ctx: Ctx, s: Scene, n: number, R: number): void {
  // The outermost rings pass wholly beyond the corners; stroking them would only cost time.
  const corner = Math.hypot(s.cx, s.cy) + 1;
  for (let j = 0; j < n; j++) {
    const q = (j / n + s.e * 0.00022) % 1;
    const v = levelAt(s, q);
    const width = 1.5 + v * 7 * (1 - q);
    if (q * R - width / 2 > corner) continue;
    ctx.strokeStyle = colorAt(s, j);
    ctx.globalAlpha = (1 - q) * (0.25 + v * 0.6);
    ctx.lineWidth = width;
    circle(ctx, s.cx, s.cy, q * R);
    ctx.globalAlpha = 1;
  }
}

export function drawSpiral(ctx: Ctx, s: Scene): void {
  ctx.globalCompositeOperation = 'lighter';
  const n = Math.max(120, Math.round(320 * s.density));
  for (let j = 0; j < n; j++) {
    const x = j / n;
    const angle = x * 6 * Math.PI + s.e * 0.0007;
    const distance = x * s.m * 0.46 * (0.65 + s.k * 0.5);
    const v = levelAt(s, x);
    ctx.fillStyle = colorAt(s, j);
    ctx.globalAlpha = 0.35 + v * 0.65;
    disc(ctx, s.cx + Math.cos(angle) * distance, s.cy + Math.sin(angle) * distance, 1.5 + v * 5);
    ctx.globalAlpha = 1;
  }
  ctx.globalCompositeOperation = 'source-over';
}
