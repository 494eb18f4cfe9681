import type { StageHeartbeat } from '../core/bridge/payloads';
import { heartbeatRender, type RenderStats } from '../core/render/render-stats';
import type { ShowOverlay, ShowPhase } from '../core/show/runtime-types';

export const HEARTBEAT_PERIOD_MS = 3000;

export interface HeartbeatSource {
  getPhase(): ShowPhase;
  getCurrentIndex(): number;
  getOverlay(): ShowOverlay;
}

/** The stage's health as it is at the moment of sending. */
export function buildHeartbeat(
  runtime: HeartbeatSource,
  stats: RenderStats,
  doc: Pick<Document, 'visibilityState'> | undefined = typeof document === 'undefined' ? undefined : document,
  now = Date.now(),
): StageHeartbeat {
  return {
    phase: runtime.getPhase(),
    index: runtime.getCurrentIndex(),
    overlay: runtime.getOverlay(),
    visibility: doc ? doc.visibilityState : '?',
    render: heartbeatRender(stats, now),
  };
}
