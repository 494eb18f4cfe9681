export interface RenderStats {
  fps: number;
  width: number;
  height: number;
  profileKind: string;
  updatedAt: number;
}

export const RENDER_STATS_WINDOW_MS = 500;

export interface RenderStatsClocks {
  monotonic: () => number;
  wall: () => number;
}

const defaultClocks: RenderStatsClocks = {
  monotonic: () => performance.now(),
  wall: () => Date.now(),
};

export interface RenderStatsRecorder {
  readonly stats: RenderStats;
  recordFrame(width: number, height: number, kind: string): void;
}

/** One per page: every canvas adds its frames into one rate, published at most every 500 ms. */
export function createRenderStats(clocks: RenderStatsClocks = defaultClocks): RenderStatsRecorder {
  const stats: RenderStats = { fps: 0, width: 0, height: 0, profileKind: '', updatedAt: 0 };
  let openedAt: number | null = null;
  let count = 0;
  return {
    stats,
    recordFrame(width, height, kind) {
      const now = clocks.monotonic();
      if (openedAt === null) {
        openedAt = now;
        count = 0;
      }
      count += 1;
      const elapsed = now - openedAt;
      if (elapsed < RENDER_STATS_WINDOW_MS) return;
      stats.fps = Math.max(0, Math.round((count * 1000) / elapsed));
      stats.width = Math.max(0, Math.round(width));
      stats.height = Math.max(0, Math.round(height));
      stats.profileKind = kind;
      stats.updatedAt = clocks.wall();
      openedAt = now;
      count = 0;
    },
  };
}

export const pageRenderStats = createRenderStats();

export function recordRenderFrame(width: number, height: number, kind: string): void {
  pageRenderStats.recordFrame(width, height, kind);
}

export const RENDER_STATS_MAX_AGE_MS = 5000;

export interface HeartbeatRender {
  fps: number;
  width: number;
  height: number;
  profileKind: string;
  ageMs: number;
}

/** The statistics as the stage's heartbeat carries them: null once no canvas has drawn for 5 s. */
export function heartbeatRender(stats: RenderStats, now: number = Date.now()): HeartbeatRender | null {
  const ageMs = now - stats.updatedAt;
  if (stats.updatedAt === 0 || ageMs >= RENDER_STATS_MAX_AGE_MS) return null;
  const { fps, width, height, profileKind } = stats;
  return { fps, width, height, profileKind, ageMs };
}
