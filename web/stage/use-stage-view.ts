import { onBeforeUnmount, onMounted, ref, watch } from 'vue';
import { stagePageBridge } from '../core/bridge/stage-bridge';
import type { EmergencySplashConfig } from '../core/bridge/payloads';
import { isGameEvent } from './game-host/game-events';
import { isDesktopHost } from '../core/host/host-commands';
import { imageGuard } from '../core/media/image-guard';
import { loadMediaMeta } from '../core/media/media-meta';
import { resolveMediaUrl } from '../core/media/media-url';
import type { RenderProfile } from '../core/render/render-profile';
import type { ShowRuntime } from '../core/show/runtime';
import type { RenderHandle } from '../core/show/runtime-types';
import { clampVolume } from './game-host/game-messages';
import { createMediaResolver } from './media-resolver';
import { startMedia } from './media-start';
import { useStageLayers } from './use-stage-layers';
import { useStageOverlays } from './use-stage-overlays';
import { reportVideoError } from './video-error-report';

export interface StageViewProps {
  runtime: ShowRuntime;
  mediaPaths: Record<string, string>;
  emergencySplashCfg: EmergencySplashConfig;
  apiBase: string;
  showTick: number;
  renderProfile: RenderProfile;
}

function prefersReducedMotion(): boolean {
  return typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;
}

/** Draws the stage: two layers that change places, the overlays above them, and the render handle. */
export function useStageView(props: StageViewProps) {
  const inHost = isDesktopHost();
  const stageVolume = ref(1);
  const emergencyVideo = ref<HTMLVideoElement | null>(null);

  const resolver = createMediaResolver({
    mediaPaths: () => props.mediaPaths,
    loadMediaList: async () => (await loadMediaMeta())?.media ?? null,
    resolveFromRuntime: (id) => props.runtime.resolveMediaPath(id),
    toAddress: (path) => resolveMediaUrl(path, { desktopHost: inHost, pin: true }),
    isDesktopHost: inHost,
    images: imageGuard(),
  });

  const layers = useStageLayers({
    onStepReady: (tag) => props.runtime.onStepReady(tag),
    resolver,
    transitions: () => props.renderProfile.transitions && !prefersReducedMotion(),
    volume: stageVolume,
  });

  function startEmergencyVideo(): void {
    const el = emergencyVideo.value;
    if (!el) return;
    el.muted = true;
    el.volume = 0;
    void Promise.resolve()
      .then(() => el.play())
      .catch(() => {});
  }

  const overlays = useStageOverlays({ resolver, startEmergencyVideo });

  const handle: RenderHandle = {
    load: (block, tag) => layers.load(block, tag),
    show: (options) => layers.show(options),
    dispose: () => {
      layers.clear();
      overlays.clear();
    },
    sendCommand: (name, payload) => {
      if (name === 'setStageVolume') {
        const volume = (payload as { volume?: unknown } | undefined)?.volume;
        if (typeof volume === 'number' && !Number.isNaN(volume)) stageVolume.value = clampVolume(volume);
        return;
      }
      layers.elements[layers.visible.value].value?.gameHost()?.sendCommand(name, payload);
    },
  };

  watch(
    () => props.showTick,
    () => layers.refresh(props.runtime.getCurrentBlock()),
  );
  watch(
    () => props.emergencySplashCfg,
    (settings) => overlays.updateSettings(settings),
  );

  let unsubscribe: (() => void) | null = null;
  onMounted(() => {
    unsubscribe = props.runtime.on((event) => {
      // Only the runtime's own states move the overlays; a game's report never does.
      if (event.kind === 'stateChanged' && !isGameEvent(event)) overlays.onState(event.state, event.payload);
    });
    props.runtime.setRenderHandle(handle);
  });
  onBeforeUnmount(() => {
    props.runtime.setRenderHandle(null);
    unsubscribe?.();
  });

  return {
    ...layers,
    ...overlays,
    resolver,
    stageVolume,
    emergencyVideo,
    startEmergencyVideo,
    /** A layer's video that has data or can play is started like the visible layer's media. */
    startLayerMedia: (el: HTMLMediaElement) => startMedia(el, () => stageVolume.value),
    /** The emergency splash's media address; a picture's only once its header allows drawing it (null: never). */
    emergencyAddress: (settings: EmergencySplashConfig): string | null | undefined =>
      settings.kind === 'image' ? resolver.pictureOf(settings.mediaId) : resolver.addressOf(settings.mediaId),
    reportVideoError: (el: HTMLVideoElement) =>
      void reportVideoError(el, (command, payload) => stagePageBridge.sendCommand(command, payload)),
  };
}
