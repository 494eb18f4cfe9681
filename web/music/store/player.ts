import { defineStore } from 'pinia';
import { computed, reactive, ref, shallowRef, watch } from 'vue';
import { injectAskConfirm } from '../../core/console-keys';
import { createPlayerMediaSession } from '../engine/media-session';
import { createMixer, type MixChannelId } from '../engine/mixer';
import { createMixerMeters } from '../engine/mixer-meters';
import { createMusicEngine } from '../engine/music-engine';
import { createPlayerHotkeyHandler, type HotkeyEvent } from '../engine/player-hotkeys';
import { createPlayerLibrary, type FileInputLike } from '../engine/player-library';
import type { PlayerTrack } from '../engine/player-track';
import { visualizerSource } from '../engine/visualizer-source';
import { useMusicEnvStore } from './music-env';

const observe = <T extends object>(state: T) => reactive(state) as T;

/**
 * The DJ player of the operator console: the music engine, its mixer with the meters and the
 * player's own library, observable by the panels, with the keys, the media session and the stage
 * visualizer's feed wired to them.
 */
export const usePlayerStore = defineStore('player', () => {
  const envStore = useMusicEnvStore();
  const env = envStore.get();
  const link = envStore.console();
  const { log } = link;
  const askConfirm = injectAskConfirm();

  const engine = createMusicEngine({ ...env.engine, storage: env.storage, page: env.page, reactive: observe });

  const mixer = createMixer({
    runtime: link.runtime,
    music: engine,
    log,
    browserOnStage: () => link.browserOnStage(),
    sendStageCommand: (command, payload) => link.sendStageCommand(command, payload),
    browser: env.browser,
    storage: env.storage,
    reactive: observe,
  });

  const playerFileInput = shallowRef<FileInputLike | null>(null);
  const library = createPlayerLibrary({
    music: engine,
    log,
    playerFileInput,
    isDesktopHost: () => link.isDesktop(),
    host: env.host,
    mediaStore: env.mediaStore,
    loadTagReader: env.loadTagReader,
    askConfirm,
    storage: env.storage,
    reactive: observe,
  });

  const mixerOpen = ref(false);
  // The console's show state is read at each tick, not at set-up.
  const meters = createMixerMeters({
    channelGain: (id) => mixer.channelGain(id),
    mixMaster: () => mixer.mixMaster,
    music: engine,
    isDesktopHost: () => link.isDesktop(),
    isPlaying: () => link.showRunning(),
    overlayActive: () => link.overlayActive(),
    currentStep: () => link.currentStep(),
    browserOnStage: () => link.browserOnStage(),
    browser: env.browser,
    page: env.page,
    reactive: observe,
  });
  watch(mixerOpen, (open) => meters.setMixerOpen(open));
  // A paused feed samples only on a change: whether the music plays, and which track is current.
  watch(
    () => [engine.isPlaying, engine.queue[engine.currentIndex]?.id],
    () => env.feed.wake(),
  );

  const currentTrack = computed<PlayerTrack | null>(() => engine.queue[engine.currentIndex] ?? null);
  const duration = computed(() => engine.duration || currentTrack.value?.duration || 0);

  const onPlayerHotkey = createPlayerHotkeyHandler({
    music: engine,
    settingsOpen: link.settingsOpen,
    useMediaItem: link.useMediaItem,
    closeUseMedia: () => link.closeUseMedia(),
    toggleChannelMute: (id) => mixer.toggleChannelMute(id),
  });
  const onKeyDown = (event: Event) => onPlayerHotkey(event as KeyboardEvent as HotkeyEvent);

  const mediaSession = createPlayerMediaSession({
    music: engine,
    session: env.mediaSession,
    makeMetadata: env.makeMetadata,
    resolveUrl: env.resolveUrl,
  });
  let stopShowingTrack: (() => void) | null = null;

  function registerPlayerKeys(): void {
    if (stopShowingTrack) return;
    env.keyTarget.addEventListener('keydown', onKeyDown);
    mediaSession.setupMediaSession();
    stopShowingTrack = watch(currentTrack, (track) => void mediaSession.showTrack(track), { immediate: true });
  }

  function removePlayerKeys(): void {
    env.keyTarget.removeEventListener('keydown', onKeyDown);
    stopShowingTrack?.();
    stopShowingTrack = null;
  }

  function setMusicVolume(volume: number): void {
    mixer.setChannelVolume('music', volume);
  }

  function toggleMusicMute(): void {
    mixer.toggleChannelMute('music' satisfies MixChannelId);
  }

  function disposeMusicEngine(): void {
    meters.disposeMeters();
    engine.dispose();
  }

  return {
    engine,
    mixer,
    library,
    meters,
    mixerOpen,
    playerFileInput,
    currentTrack,
    duration,
    setMusicVolume,
    toggleMusicMute,
    registerPlayerKeys,
    removePlayerKeys,
    startVisualizerFeed: () => env.feed.start(visualizerSource(engine)),
    setVisualizerSending: (enabled: boolean) => env.feed.setEnabled(enabled),
    stopVisualizerFeed: () => env.feed.stop(),
    disposeMusicEngine,
  };
});

export type PlayerStore = ReturnType<typeof usePlayerStore>;
