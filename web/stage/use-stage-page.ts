import { onBeforeUnmount, onMounted, reactive } from 'vue';
import { StageCommand } from '../core/bridge/commands';
import type { StagePageBridge } from '../core/bridge/stage-bridge';
import {
  loadRenderProfileMode,
  resolveRenderProfile,
  saveRenderProfileMode,
  type RenderProfileMode,
} from '../core/render/render-profile';
import { pageRenderStats } from '../core/render/render-stats';
import type { ShowRuntime } from '../core/show/runtime';
import { applyVisualizerFrame } from '../core/visualizer/frames';
import { buildHeartbeat, HEARTBEAT_PERIOD_MS } from './heartbeat';
import { createStageMessageHandler } from './stage-messages';
import { initialStageState } from './stage-state';

export interface StagePageOptions {
  runtime: ShowRuntime;
  bridge: StagePageBridge;
  apiBase: string;
}

/**
 * Follows the operator: the stage asks for the program once mounted, then moves only when the
 * operator's messages say so, and reports its health every three seconds.
 */
export function useStagePage({ runtime, bridge, apiBase }: StagePageOptions) {
  const state = reactive(initialStageState(apiBase, resolveRenderProfile(loadRenderProfileMode())));

  const applyRenderProfile = (mode: RenderProfileMode) => {
    saveRenderProfileMode(mode);
    state.renderProfile = resolveRenderProfile(mode);
  };
  const beat = () => bridge.sendCommand(StageCommand.stageHeartbeat, buildHeartbeat(runtime, pageRenderStats.stats));
  const handler = createStageMessageHandler({ runtime, state, applyVisualizerFrame, applyRenderProfile, beat });

  let unsubscribe: (() => void) | undefined;
  let stopFailures: (() => void) | undefined;
  let heartbeat: ReturnType<typeof setInterval> | undefined;

  // Mounted after the stage view, which has registered its render handle by then.
  onMounted(() => {
    unsubscribe = bridge.onCommand(handler.handle);
    // The stage shows no error: the operator hears why its block did not start.
    stopFailures = runtime.on((event) => {
      if (event.kind !== 'error' || event.code !== 'load_failed') return;
      bridge.sendCommand(StageCommand.blockFailed, { index: runtime.getCurrentIndex(), message: event.message });
    });
    bridge.sendCommand(StageCommand.syncRequest);
    beat();
    heartbeat = setInterval(beat, HEARTBEAT_PERIOD_MS);
  });
  onBeforeUnmount(() => {
    unsubscribe?.();
    stopFailures?.();
    clearInterval(heartbeat);
  });

  return state;
}
