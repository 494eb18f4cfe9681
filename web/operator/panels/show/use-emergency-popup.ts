import { computed } from 'vue';
import type { EmergencySplashConfig } from '../../../core/bridge/payloads';
import type { MediaEntry } from '../../stores/program';

export const SPLASH_KINDS: readonly { value: EmergencySplashConfig['kind']; label: string }[] = [
  { value: '', label: 'Текст' },
  { value: 'image', label: 'Картинка' },
  { value: 'video', label: 'Видео' },
];

/** The settings dialog's choices: the library's pictures or videos for the chosen background. */
export function useEmergencyPopup(options: {
  cfg: () => EmergencySplashConfig;
  mediaItems: () => readonly MediaEntry[];
}) {
  const choices = computed(() => {
    const kind = options.cfg().kind;
    return kind === '' ? [] : options.mediaItems().filter((item) => item.kind === kind);
  });
  // A medium of the other kind would reach the stage as, say, an image that is a video.
  function setKind(kind: EmergencySplashConfig['kind']): void {
    const cfg = options.cfg();
    cfg.kind = kind;
    if (kind === '' || cfg.mediaId === '') return;
    if (!options.mediaItems().some((item) => item.id === cfg.mediaId && item.kind === kind)) cfg.mediaId = '';
  }

  return {
    kinds: SPLASH_KINDS,
    choices,
    setKind,
  };
}
