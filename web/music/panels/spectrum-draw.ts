export const IDLE_REDRAW_MS = 33;

export function barCount(width: number): number {
  return width < 360 ? 40 : width < 620 ? 56 : 72;
}

/** Bar heights 0..1: the engine's spectrum spread over the bars, or a slow idle wave. */
export function spectrumLevels(bars: number, spectrum: ArrayLike<number> | null, phase: number): number[] {
  return Array.from({ length: bars }, (_, i) => {
    if (!spectrum || spectrum.length === 0) return 0.035 + 0.02 * (0.5 + 0.5 * Math.sin(phase + i * 0.32));
    const last = spectrum.length - 1;
    const z = bars > 1 ? i / (bars - 1) : 0;
    const start = Math.floor(z ** 1.7 * (spectrum.length * 0.72));
    let sum = 0;
    for (let k = 0; k < 3; k += 1) sum += spectrum[Math.min(last, start + k)];
    return (sum / 3 / 255) ** 1.25;
  });
}

type Context = Pick<
  CanvasRenderingContext2D,
  'clearRect' | 'fillRect' | 'beginPath' | 'fill' | 'createLinearGradient' | 'fillStyle'
> & { roundRect?: CanvasRenderingContext2D['roundRect'] };

export function drawSpectrum(
  ctx: Context,
  width: number,
  height: number,
  levels: readonly number[],
  live: boolean,
): void {
  const bars = levels.length;
  const gap = Math.max(1.5, (width / bars) * 0.28);
  const barWidth = Math.max(1.5, (width - gap * (bars - 1)) / bars);
  const y0 = height * 0.62;
  const radius = Math.min(barWidth / 2, 2.5);
  ctx.clearRect(0, 0, width, height);
  const gradient = ctx.createLinearGradient(0, y0 - height * 0.55, 0, y0);
  gradient.addColorStop(0, '#8b7bff');
  gradient.addColorStop(0.55, '#5b8cff');
  gradient.addColorStop(1, '#3ee0a1');
  ctx.fillStyle = gradient;
  levels.forEach((v, i) => {
    if (live && v < 0.004) return;
    const barHeight = Math.max(1.5, v * height * 0.9);
    const x = i * (barWidth + gap);
    const y = y0 - barHeight / 2;
    if (typeof ctx.roundRect === 'function') {
      ctx.beginPath();
      ctx.roundRect(x, y, barWidth, barHeight, radius);
      ctx.fill();
    } else {
      ctx.fillRect(x, y, barWidth, barHeight);
    }
  });
}
