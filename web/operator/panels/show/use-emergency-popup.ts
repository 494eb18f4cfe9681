import { computed } from 'vue';
import type { EmergencySplashConfig } from '../../../core/bridge/payloads';
import type { MediaEntry } from '../../stores/program';

export const SPLASH_KINDS: readonly { value: EmergencySplashConfig['kind']; label: string }[] = [
  { value: '', label: 'Текст' },
  { value: 'image', label: 'Картинка' },
  { value: 'video', label: 'Видео' },
];

/** The settings dialog's choices: the library's pictures or videos for the chosen background. */
export function useEmergencyPopup(options: { cfg: () => EmergencySplashConfig; mediaItems: () => readonly MediaEntry[] }) {
  const choices = computed(() => {
    const kind = options.cfg().kind;
    return kind === '' ? [] : options.mediaItems().filter((item) => item.kind === kind);
  });
  return {
    kinds: SPLASH_KINDS,
    choices,
    setKind: (kind: EmergencySplashConfig['kind']) => (options.cfg().kind = kind),
  };
}
