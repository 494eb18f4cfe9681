import type { ConsoleSteps } from './console-steps';
import { useBuilderStore } from './stores/builder';
import { useEmergencyStore } from './stores/emergency';
import { useGameEditorStore } from './stores/game-editor';
import { useMediaToastStore } from './stores/media-toast';
import { useSettingsStore } from './stores/settings';
import { useStageHealthStore } from './stores/stage-health';
import { useStoreAccountStore } from './stores/store-account';
import { useUpdaterStore } from './stores/updater';

/**
 * The console's stage diagnostics and emergency splash behind its start-up and shut-down. Each
 * store is looked up when first called, after the page has installed its stores.
 */
export function stageFeatureSteps(): Partial<ConsoleSteps> {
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
export function updateSteps(): Partial<ConsoleSteps> {
  return {
    giveUpdaterLog: (log) => useUpdaterStore().setLog(log),
    startUpdateSchedule: () => useUpdaterStore().startUpdateSchedule(),
    stopUpdateSchedule: () => useUpdaterStore().stopUpdateSchedule(),
  };
}

/** The online store, the appearance, the media toast and the game editor, as the other stores reach them. */
export function consoleStoreSteps(): Partial<ConsoleSteps> {
  return {
    refreshStore: () => useStoreAccountStore().refreshStore(),
    disposeAppearance: () => useSettingsStore().disposeAppearance(),
    showMediaToast: (text) => useMediaToastStore().show(text),
    openGameEditorOnDraft: (block) =>
      useGameEditorStore().openDraftGameEditor(block, (config) =>
        useBuilderStore().applyDraftGameConfig(block.id, config),
      ),
  };
}
