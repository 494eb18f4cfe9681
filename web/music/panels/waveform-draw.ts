export const COMPACT_BUCKETS = 120;
export const FULL_BUCKETS = 180;
const PLACEHOLDER = 0.12;

export interface WaveformFrame {
  width: number;
  height: number;
  peaks: readonly number[];
  compact: boolean;
  /** 0..1 of the track played. */
  progress: number;
  /** 0..1 under the pointer, or null. */
  hover: number | null;
  dragging: boolean;
}

/** The track's length for seeking and progress: the engine's, else the track's own, else 0. */
export function trackLength(engineDuration: number, trackDuration: number | undefined): number {
  if (Number.isFinite(engineDuration) && engineDuration > 0) return engineDuration;
  return trackDuration !== undefined && Number.isFinite(trackDuration) && trackDuration > 0 ? trackDuration : 0;
}

const unit = (value: number) => Math.min(1, Math.max(0, Number.isFinite(value) ? value : 0));

export function progressOf(currentTime: number, length: number): number {
  return length > 0 ? unit(currentTime / length) : 0;
}

/** Where on the track a pointer at `x` points, 0..1. */
export function pointerRatio(x: number, left: number, width: number): number {
  return unit((x - left) / Math.max(1, width));
}

export interface Bar {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The bars of the waveform: one per value, centred on the middle line. */
export function waveformBars(values: readonly number[], width: number, height: number, compact: boolean): Bar[] {
  const n = values.length;
  const gap = compact ? 1 : Math.max(1, (width / n) * 0.32);
  const barWidth = Math.max(1, (width - gap * (n - 1)) / n);
  return values.map((value, i) => {
    const barHeight = Math.max(1.5, value * height * 0.94);
    return { x: i * (barWidth + gap), y: (height - barHeight) / 2, width: barWidth, height: barHeight };
  });
}

type Context = Pick<
  CanvasRenderingContext2D,
  | 'clearRect'
  | 'fillRect'
  | 'save'
  | 'restore'
  | 'beginPath'
  | 'rect'
  | 'clip'
  | 'createLinearGradient'
  | 'fillStyle'
  | 'shadowColor'
  | 'shadowBlur'
>;

export function drawWaveform(ctx: Context, frame: WaveformFrame): void {
  const { width, height } = frame;
  const values =
    frame.peaks.length > 0
      ? frame.peaks
      : new Array<number>(frame.compact ? COMPACT_BUCKETS : FULL_BUCKETS).fill(PLACEHOLDER);
  const bars = waveformBars(values, width, height, frame.compact);
  const paint = () => bars.forEach((bar) => ctx.fillRect(bar.x, bar.y, bar.width, bar.height));
  ctx.clearRect(0, 0, width, height);
  ctx.fillStyle = 'rgba(255, 255, 255, 0.16)';
  paint();
  const played = frame.progress * width;
  if (played > 0) {
    ctx.save();
    ctx.beginPath();
    ctx.rect(0, 0, played, height);
    ctx.clip();
    const gradient = ctx.createLinearGradient(0, 0, width, 0);
    gradient.addColorStop(0, '#5b8cff');
    gradient.addColorStop(0.6, '#8b7bff');
    gradient.addColorStop(1, '#3ee0a1');
    ctx.fillStyle = gradient;
    paint();
    ctx.restore();
    ctx.save();
    ctx.fillStyle = '#eaf0ff';
    ctx.shadowColor = 'rgba(139, 123, 255, 0.9)';
    ctx.shadowBlur = 8;
    ctx.fillRect(Math.min(width - 1, played), 0, 2, height);
    ctx.restore();
  }
  if (frame.hover !== null && !frame.dragging) {
    ctx.fillStyle = 'rgba(255, 255, 255, 0.35)';
    ctx.fillRect(frame.hover * width, 0, 1, height);
  }
}
