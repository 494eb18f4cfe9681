import type { ConsoleSeams } from './console-seams';
import { useEmergencyStore } from './stores/emergency';
import { useStageHealthStore } from './stores/stage-health';

/**
 * The console's stage diagnostics and emergency splash behind its start-up and shut-down. Each
 * store is looked up when first called, after the page has installed its stores.
 */
export function stageFeatureSeams(): Partial<ConsoleSeams> {
  return {
    loadEmergencySettings: () => useEmergencyStore().loadEmergencyCfg(),
    emergencySplash: () => useEmergencyStore().currentSettings(),
    resumeAfterEmergency: () => void useEmergencyStore().resumeAfterEmergency(),
    startStageHealth: () => useStageHealthStore().startStageHealth(),
    disposeStageHealth: () => useStageHealthStore().disposeStageHealth(),
    gpuRenderer: () => useStageHealthStore().gpuRenderer(),
    offerEconomyMode: () => useStageHealthStore().offerEconomyMode(),
    logDiagnostics: () => useStageHealthStore().logDiagnostics(),
  };
}
