import { nextTick, ref, shallowRef } from 'vue';
import type { EmergencySplashConfig } from '../core/bridge/payloads';
import { normalizeEmergencySplash, sameEmergencySplash } from './emergency-config';
import type { MediaResolver } from './media-resolver';

export interface StageOverlaysOptions {
  resolver: MediaResolver;
  /** Starts the emergency video, muted at volume 0. */
  startEmergencyVideo: () => void;
}

/** The black screen and the emergency splash over the layers; at most one is on. */
export function useStageOverlays(options: StageOverlaysOptions) {
  const emergencyOn = ref(false);
  const blackOn = ref(false);
  const emergencyView = shallowRef<EmergencySplashConfig | null>(null);
  const emergencyPath = ref<string | null>(null);

  function clearEmergency(): void {
    emergencyView.value = null;
    emergencyPath.value = null;
  }

  function putEmergencyMediaUp(): void {
    emergencyPath.value = null;
    const view = emergencyView.value;
    if (view?.mediaId) {
      options.resolver.resolvePath(view.mediaId).then(
        (path) => {
          if (emergencyView.value === view) emergencyPath.value = path;
        },
        () => {},
      );
    }
    void nextTick(options.startEmergencyVideo);
  }

  function showEmergency(settings: unknown): void {
    emergencyOn.value = true;
    blackOn.value = false;
    emergencyView.value = normalizeEmergencySplash(settings);
    putEmergencyMediaUp();
  }

  function showBlack(): void {
    blackOn.value = true;
    emergencyOn.value = false;
    clearEmergency();
  }

  function clear(): void {
    emergencyOn.value = false;
    blackOn.value = false;
    clearEmergency();
  }

  return {
    emergencyOn,
    blackOn,
    emergencyView,
    emergencyPath,
    showEmergency,
    showBlack,
    clear,

    /**
     * New settings from a sync replace the splash that is up; the same settings again (every sync
     * brings a new copy) leave it, and its video, as they are.
     */
    updateSettings(settings: EmergencySplashConfig): void {
      if (!emergencyOn.value) return;
      const view = emergencyView.value;
      if (view && sameEmergencySplash(view, normalizeEmergencySplash(settings))) return;
      showEmergency(settings);
    },

    /** The runtime's own overlay states; every other state is not the overlays' matter. */
    onState(state: string, payload: unknown): void {
      if (state === 'emergency_splash') showEmergency(payload);
      else if (state === 'black_screen') showBlack();
      else if (state === 'overlay_cleared') clear();
    },
  };
}
