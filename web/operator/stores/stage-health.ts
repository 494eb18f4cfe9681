import { defineStore } from 'pinia';
import { onScopeDispose } from 'vue';
import { hostProbes } from '../health/host-figures';
import { createStageHealth } from '../health/stage-health';
import { useEnvStore } from './env';
import { offerNotice } from '../shell/offer-notice';
import { useLogStore } from './log';
import { useSettingsStore } from './settings';
import { useStageLinkStore } from './stage-link';

/** The stage's health over the page's lifetime, on the stage link's figures. */
export const useStageHealthStore = defineStore('stage-health', () => {
  const logStore = useLogStore();
  const link = useStageLinkStore();
  const settings = useSettingsStore();

  // Inside the desktop program the host reads graphics and memory: its web view tells neither.
  const env = useEnvStore().get();
  const health = createStageHealth({
    probes: env.isDesktop ? hostProbes(() => env.host.machineInfo()) : undefined,
    log: logStore.log,
    removeTag: logStore.removeTag,
    stageOnline: () => link.stageOnline,
    stageRenderStats: () => link.stageRenderStats,
    stageSlow: () => link.stageSlow,
    clearStageSlow: () => (link.stageSlow = false),
    renderMode: () => settings.renderMode,
    setRenderMode: settings.setRenderMode,
    offer: offerNotice,
  });

  function startStageHealth(): void {
    health.startHealthLog();
    void health.startHeapProbe();
  }

  onScopeDispose(health.dispose);

  return {
    startStageHealth,
    disposeStageHealth: health.dispose,
    offerEconomyMode: health.offerEconomyMode,
    logDiagnostics: health.logDiagnostics,
    gpuRenderer: health.gpuRenderer,
  };
});
