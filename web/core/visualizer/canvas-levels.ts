import type { VisualizerFrame } from './frames';
import { bandEnergy } from './spectrum';

/** A frame older than this counts as silence: the operator's music stopped or the link dropped. */
export const FRAME_STALE_MS = 900;

export interface LevelState {
  levels: number[];
  peak: number;
  bass: number;
}

export function newLevelState(): LevelState {
  return { levels: new Array<number>(64).fill(0), peak: 0.2, bass: 0 };
}

export interface LevelInput {
  frame: VisualizerFrame;
  frameAgeMs: number;
  /** Milliseconds since the last drawn frame, at most 64. */
  n: number;
  e: number;
  sensitivity: number;
  smoothing: number;
}

/** Follows the music with automatic gain; without music the levels ripple between 0.05 and 0.10. */
export function updateLevels(state: LevelState, input: LevelInput): void {
  const { bins } = input.frame;
  const active = input.frame.playing && bins.length > 0 && input.frameAgeMs <= FRAME_STALE_MS;
  let loudest = 0;
  if (active) for (const b of bins) loudest = Math.max(loudest, b);
  state.peak = Math.max(active ? loudest / 255 : 0, state.peak * 0.991, 0.16);
  const w = 0.8 + input.smoothing * 0.16;
  const attack = Math.min(1, input.n * 0.02);
  const release = Math.min(1, input.n * 0.004 * (1 - w) * 8);
  for (let i = 0; i < 64; i++) {
    let target: number;
    if (active) {
      const t = Math.min(1, (bins[i] ?? 0) / 255);
      const r = Math.min(1, t / state.peak);
      const k = Math.max(0, (r - 0.22) / 0.78);
      target = Math.min(1, k ** 1.45 * 1.5 * input.sensitivity);
    } else {
      target = 0.05 + 0.05 * (0.5 + 0.5 * Math.sin(input.e * 0.0011 + i * 0.34));
    }
    const level = state.levels[i];
    const rate = target > level ? attack : release;
    state.levels[i] = level + (target - level) * Math.max(0.06, rate);
  }
  // Levels are 0…1 and still pass through the 0…255 band energy, so the bass stays faint.
  const h = bandEnergy(state.levels, 0, 0.16);
  state.bass += (h - state.bass) * Math.min(1, input.n * 0.012);
}
