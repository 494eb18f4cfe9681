import { defineStore } from 'pinia';
import { onScopeDispose } from 'vue';
import { createStageHealth } from '../health/stage-health';
import { offerNotice } from '../shell/offer-notice';
import { useLogStore } from './log';
import { useSettingsStore } from './settings';
import { useStageLinkStore } from './stage-link';

/** The stage's health over the page's lifetime, on the stage link's figures. */
export const useStageHealthStore = defineStore('stage-health', () => {
  const logStore = useLogStore();
  const link = useStageLinkStore();
  const settings = useSettingsStore();

  const health = createStageHealth({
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
    health.startHeapProbe();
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
