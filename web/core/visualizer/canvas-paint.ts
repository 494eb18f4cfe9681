/** Small painting helpers shared by every preset of the visualizer canvas. */

export type Ctx = CanvasRenderingContext2D;

/** "#abc", "#aabbcc" or anything else (padded with "0") as "rgba(r, g, b, a)". */
export function colorWithAlpha(color: string, alpha: number): string {
  let hex = color.startsWith('#') ? color.slice(1) : color;
  if (hex.length === 3) hex = hex.replace(/./g, (d) => d + d);
  else hex = hex.padEnd(6, '0').slice(0, 6);
  const channel = (i: number) => {
    const n = parseInt(hex.slice(i, i + 2), 16);
    return Number.isNaN(n) ? 0 : n;
  };
  return `rgba(${channel(0)}, ${channel(2)}, ${channel(4)}, ${alpha})`;
}

export function verticalGradient(ctx: Ctx, colors: readonly string[], y0: number, y1: number): CanvasGradient {
  const g = ctx.createLinearGradient(0, y0, 0, y1);
  g.addColorStop(0, colors[0]);
  g.addColorStop(0.55, colors[1]);
  g.addColorStop(1, colors[2]);
  return g;
}

export function roundedBar(ctx: Ctx, x: number, y: number, w: number, h: number, r: number): void {
  ctx.beginPath();
  addRoundedBar(ctx, x, y, w, h, r);
  ctx.fill();
}

/** Adds a rounded bar to the current path. */
export function addRoundedBar(ctx: Ctx, x: number, y: number, w: number, h: number, r: number): void {
  if (typeof ctx.roundRect === 'function') ctx.roundRect(x, y, w, h, r);
  else ctx.rect(x, y, w, h);
}

export function smoothLine(ctx: Ctx, points: ReadonlyArray<readonly [number, number]>): void {
  ctx.beginPath();
  ctx.moveTo(points[0][0], points[0][1]);
  for (let j = 1; j < points.length - 1; j++) {
    const [x, y] = points[j];
    const [nx, ny] = points[j + 1];
    ctx.quadraticCurveTo(x, y, (x + nx) / 2, (y + ny) / 2);
  }
  const last = points[points.length - 1];
  ctx.lineTo(last[0], last[1]);
}

export function disc(ctx: Ctx, x: number, y: number, r: number): void {
  ctx.beginPath();
  ctx.arc(x, y, r, 0, Math.PI * 2);
  ctx.fill();
}

export function circle(ctx: Ctx, x: number, y: number, r: number): void {
  ctx.beginPath();
  ctx.arc(x, y, Math.max(0, r), 0, Math.PI * 2);
  ctx.stroke();
}

export function line(ctx: Ctx, x0: number, y0: number, x1: number, y1: number): void {
  ctx.beginPath();
  ctx.moveTo(x0, y0);
  ctx.lineTo(x1, y1);
  ctx.stroke();
}
