import type { MusicConsole } from '../music/store/music-console';
import type { PlayerStore } from '../music/store/player';
import type { ConsoleSteps } from './console-steps';
import { useBrowserStageStore } from './stores/browser-stage';
import { useEnvStore } from './stores/env';
import { useLayoutStore } from './stores/layout';
import { useLogStore } from './stores/log';
import { useMediaInProgramStore } from './stores/media-use';
import { useProgramStore } from './stores/program';

/** The console's start-up and shut-down steps that belong to the music player. */
export function musicSteps(player: PlayerStore): Partial<ConsoleSteps> {
  return {
    loadTrackLibrary: () => player.library.loadPlayerLibrary(),
    loadMixerSettings: () => player.mixer.loadMix(),
    applyMixerSettings: () => player.mixer.applyMix(),
    sendStageVolume: () => player.mixer.sendStageVolume(),
    startVisualizerFeed: () => player.startVisualizerFeed(),
    setVisualizerSending: (enabled) => player.setVisualizerSending(enabled),
    stopVisualizerFeed: () => player.stopVisualizerFeed(),
    registerPlayerKeys: () => player.registerPlayerKeys(),
    removePlayerKeys: () => player.removePlayerKeys(),
    disposeMeters: () => player.meters.disposeMeters(),
    disposeMusicEngine: () => player.disposeMusicEngine(),
    musicPlaying: () => player.engine.isPlaying,
    programSound: () => player.mixer.programSound(),
    toggleProgramSound: () => player.mixer.toggleChannelMute('program'),
  };
}

/**
 * The console as the music player reads it. The stores are looked up at each call: the player is
 * made before most of them.
 */
export function musicConsoleLink(): MusicConsole {
  const env = useEnvStore().get();
  return {
    runtime: env.runtime,
    sendStageCommand: (command, payload) => env.bridge.sendCommand(command, payload),
    isDesktop: () => env.isDesktop,
    log: (text, tag) => useLogStore().log(text, tag),
    browserOnStage: () => useBrowserStageStore().browserOnStage,
    showRunning: () => useProgramStore().showRunning,
    overlayActive: () => useProgramStore().overlay !== 'none',
    currentStep: () => useProgramStore().currentStep ?? null,
    settingsOpen: {
      get value() {
        return useLayoutStore().settingsOpen;
      },
      set value(open: boolean) {
        useLayoutStore().settingsOpen = open;
      },
    },
    useMediaItem: {
      get value() {
        return useMediaInProgramStore().useMediaItem;
      },
    },
    closeUseMedia: () => useMediaInProgramStore().closeUseMedia(),
    openDjPanel: () => {
      // Choosing the player asks no sign-in, so the choice cannot fail.
      void useLayoutStore().selectPanel('player');
    },
  };
}
