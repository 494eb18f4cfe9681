import type { ConsoleSeams } from '../../operator/console-seams';
import type { PlayerStore } from './player';

/** The console's start-up and shut-down steps that belong to the music player. */
export function musicSeams(player: PlayerStore): Partial<ConsoleSeams> {
  return {
    loadTrackLibrary: () => player.library.loadPlayerLibrary(),
    loadMixerSettings: () => player.mixer.loadMix(),
    applyMixerSettings: () => player.mixer.applyMix(),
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
