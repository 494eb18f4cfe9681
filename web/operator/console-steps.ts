import { defineStore } from 'pinia';
import { markRaw } from 'vue';
import type { EmergencySplashConfig } from '../core/bridge/payloads';
import type { GameBlock } from '../core/show/model';
import type { ProgramSound } from '../music/engine/mixer';
import { defaultEmergencySplash } from '../stage/emergency-config';

/**
 * What the console's start-up and shut-down ask of features that plug in later (music, updates,
 * the online store, the stage diagnostics, the emergency splash), and the little each such feature
 * answers the console's stores. Each does nothing until its feature adds it, so the order of the
 * console's steps is fixed once, in `use-console.ts`, whichever features are there.
 */
export interface ConsoleSteps {
  loadTrackLibrary(): void;
  loadEmergencySettings(): void;
  loadMixerSettings(): void;
  applyMixerSettings(): void;
  /** The mixer's program volume to the stage, as applying the mix sends it. */
  sendStageVolume(): void;
  giveUpdaterLog(log: (text: string) => void): void;
  startUpdateSchedule(): void;
  startVisualizerFeed(): void;
  setVisualizerSending(enabled: boolean): void;
  refreshStore(): Promise<void>;
  startStageHealth(): void;
  registerPlayerKeys(): void;
  gpuRenderer(): Promise<string>;
  offerEconomyMode(): Promise<void>;
  logDiagnostics(): Promise<void>;
  emergencySplash(): EmergencySplashConfig;
  resumeAfterEmergency(): void;
  removePlayerKeys(): void;
  disposeStageHealth(): void;
  disposeMeters(): void;
  disposeAppearance(): void;
  stopUpdateSchedule(): void;
  stopVisualizerFeed(): void;
  disposeMusicEngine(): void;
  /** The mixer's program channel as the show's sound button shows it. */
  programSound(): ProgramSound;
  /** The mixer's mute toggle of the program channel. */
  toggleProgramSound(): void;
  /** The music player plays. */
  musicPlaying(): boolean;
  /** Opens the game editor on the builder's draft; its settings come back into the draft. */
  openGameEditorOnDraft(block: GameBlock): void;
  /** The short notice over the console (the media toast). */
  showMediaToast(text: string): void;
}

const nothing = () => {};

export function idleSteps(): ConsoleSteps {
  return {
    loadTrackLibrary: nothing,
    loadEmergencySettings: nothing,
    loadMixerSettings: nothing,
    applyMixerSettings: nothing,
    sendStageVolume: nothing,
    giveUpdaterLog: nothing,
    startUpdateSchedule: nothing,
    startVisualizerFeed: nothing,
    setVisualizerSending: nothing,
    refreshStore: async () => {},
    startStageHealth: nothing,
    registerPlayerKeys: nothing,
    gpuRenderer: async () => 'недоступно',
    offerEconomyMode: async () => {},
    logDiagnostics: async () => {},
    emergencySplash: defaultEmergencySplash,
    resumeAfterEmergency: nothing,
    removePlayerKeys: nothing,
    disposeStageHealth: nothing,
    disposeMeters: nothing,
    disposeAppearance: nothing,
    stopUpdateSchedule: nothing,
    stopVisualizerFeed: nothing,
    disposeMusicEngine: nothing,
    programSound: () => 'on',
    toggleProgramSound: nothing,
    musicPlaying: () => false,
    openGameEditorOnDraft: nothing,
    showMediaToast: nothing,
  };
}

/** The steps the console's features added; the composition adds them before the console starts. */
export const useConsoleStepsStore = defineStore('console-steps', () => {
  const steps = markRaw(idleSteps());
  function add(part: Partial<ConsoleSteps>): void {
    Object.assign(steps, part);
  }
  return { steps, add };
});
