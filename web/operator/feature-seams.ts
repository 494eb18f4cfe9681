import type { ConsoleSeams } from './console-seams';
import { useEmergencyStore } from './stores/emergency';
import { useStageHealthStore } from './stores/stage-health';
import { useUpdaterStore } from './stores/updater';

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

/** The update schedule and its journal lines behind the console's start-up and shut-down. */
export function updateSeams(): Partial<ConsoleSeams> {
  return {
    giveUpdaterLog: (log) => useUpdaterStore().setLog(log),
    startUpdateSchedule: () => useUpdaterStore().startUpdateSchedule(),
    stopUpdateSchedule: () => useUpdaterStore().stopUpdateSchedule(),
  };
}
