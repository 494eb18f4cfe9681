/** What a heartbeat's render figures become on the operator's side. */
export interface StageRenderStats {
  fps: number;
  width: number;
  height: number;
  profileKind: string;
  ageMs: number;
}

export const WATCHDOG_PERIOD_MS = 3000;
export const SILENCE_MS = 9000;
/** Silence after which a stage page that holds no game is ended and loaded again by itself, when it is blocked. */
export const HANG_RECOVERY_MS = 10000;
/** Silence after which a page that is busy, not blocked, is offered to the operator for a reload. */
export const BUSY_OFFER_MS = 30000;
/** How long a page loaded again may take to beat before it counts as not answering. */
export const START_DEADLINE_MS = 15000;
export const LOW_FPS = 22;
export const LOW_BEATS = 3;
export const CONNECT_GRACE_MS = 5000;
export const LOW_FPS_WARN_GAP_MS = 600000;

const num = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

/** The render figures of a heartbeat, or null when it carries none worth reading. */
export function renderOfBeat(payload: unknown): { stats: StageRenderStats; rawFps: number } | null {
  const render = (payload as { render?: unknown } | null)?.render as Record<string, unknown> | null | undefined;
  if (typeof render !== 'object' || render === null) return null;
  const fps = render.fps;
  if (typeof fps !== 'number' || !(fps > 0) || !Number.isFinite(fps)) return null;
  return {
    rawFps: fps,
    stats: {
      fps: Math.round(fps),
      width: num(render.width),
      height: num(render.height),
      profileKind: typeof render.profileKind === 'string' ? render.profileKind : '',
      ageMs: num(render.ageMs),
    },
  };
}
