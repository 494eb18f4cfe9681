import type { VisualizerFrame } from '../bridge/payloads';

export type { VisualizerFrame };

export const VISUALIZER_BIN_COUNT = 64;

export function emptyVisualizerFrame(): VisualizerFrame {
  return { bins: [], trackId: '', title: '', artist: '', playing: false, path: '', time: 0 };
}

/** One record per page; `writtenAt` is the wall-clock time of the last write. */
export interface VisualizerFrameStore {
  frame: VisualizerFrame;
  writtenAt: number;
}

export const pageVisualizerFrame: VisualizerFrameStore = { frame: emptyVisualizerFrame(), writtenAt: 0 };

function asNumber(value: unknown): number {
  const n = typeof value === 'number' ? value : Number(value);
  return Number.isFinite(n) ? n : 0;
}

const text = (value: unknown) => (typeof value === 'string' ? value : '');

/**
 * Reads a frame that arrived over the bridge. The sender always sends 64 bins; a frame with more
 * is refused on its count alone, before a single entry is read, so no sender can make the stage
 * walk or copy a huge array twenty times a second.
 */
export function readVisualizerFrame(payload: unknown): VisualizerFrame | null {
  if (typeof payload !== 'object' || payload === null) return null;
  const p = payload as Record<string, unknown>;
  if (!Array.isArray(p.bins) || p.bins.length > VISUALIZER_BIN_COUNT) return null;
  return {
    bins: p.bins.map(asNumber),
    trackId: text(p.trackId),
    title: text(p.title),
    artist: text(p.artist),
    playing: p.playing === true,
    path: text(p.path),
    time: asNumber(p.time),
  };
}

export function writeVisualizerFrame(
  frame: VisualizerFrame,
  now = Date.now(),
  store: VisualizerFrameStore = pageVisualizerFrame,
): void {
  store.frame = frame;
  store.writtenAt = now;
}

/** The stage's entry for every received "tarvelo:visualizerFrame"; a malformed one changes nothing. */
export function applyVisualizerFrame(payload: unknown, store: VisualizerFrameStore = pageVisualizerFrame): void {
  const frame = readVisualizerFrame(payload);
  if (frame) writeVisualizerFrame(frame, Date.now(), store);
}
