import { defineStore } from 'pinia';
import { computed, reactive, ref, watch } from 'vue';
import type { EmergencySplashConfig } from '../../core/bridge/payloads';
import { defaultEmergencySplash } from '../../stage/emergency-config';
import {
  readEmergencySettings,
  splashPayload,
  tidySettings,
  writeEmergencySettings,
} from '../emergency/emergency-settings';
import { useEnvStore } from './env';
import { useLogStore } from './log';
import { useMediaToastStore } from './media-toast';
import { usePreviewMediaStore } from './preview-media';
import { useProgramStore } from './program';

/** The emergency splash: its settings, the overlay it puts on the stage and the ways back. */
export const useEmergencyStore = defineStore('emergency', () => {
  const env = useEnvStore().get();
  const program = useProgramStore();
  const { log } = useLogStore();
  const toast = useMediaToastStore();
  const media = usePreviewMediaStore();

  const emergencySettingsOpen = ref(false);
  const emergencyCfg = reactive<EmergencySplashConfig>(defaultEmergencySplash());

  const overlayState = computed(() => program.overlay);
  const emergencyActive = computed(() => program.overlay === 'emergency');
  const hasProgram = computed(() => (program.show?.blocks.length ?? 0) > 0);
  const hasActiveBlock = computed(() => {
    const count = program.show?.blocks.length ?? 0;
    return program.currentIndex >= 0 && program.currentIndex < count;
  });

  const mediaPath = computed(() =>
    emergencyCfg.kind !== '' && emergencyCfg.mediaId ? media.mediaPathById[emergencyCfg.mediaId] : undefined,
  );
  // A picture is shown only once its header allows drawing it.
  const emergencyPreviewImage = computed(() =>
    emergencyCfg.kind === 'image' && mediaPath.value ? (media.pictureUrl(mediaPath.value) ?? '') : '',
  );
  const emergencyPreviewVideo = computed(() =>
    emergencyCfg.kind === 'video' && mediaPath.value ? media.mediaUrl(mediaPath.value) : '',
  );
  watch(mediaPath, (path) => media.showIds('emergency', path ? [emergencyCfg.mediaId] : []), { immediate: true });

  function loadEmergencyCfg(): void {
    Object.assign(emergencyCfg, readEmergencySettings(env.storage));
  }

  function persistEmergencyCfg(): void {
    writeEmergencySettings(env.storage, { ...emergencyCfg });
  }

  function applyEmergencySplash(): Promise<void> {
    return program.dispatchCommand('emergencySplash', splashPayload(emergencyCfg));
  }

  async function resumeAfterEmergency(): Promise<void> {
    if (!hasProgram.value) {
      toast.show('Во избежание чёрного экрана сначала добавьте блок в программу');
      return;
    }
    if (!hasActiveBlock.value) {
      toast.show('Во избежание чёрного экрана сначала запустите нужный блок');
      log('Заставка оставлена: активного блока нет — выберите блок в программе');
      return;
    }
    await program.goToStep(program.currentIndex);
  }

  async function resumeAfterBlack(): Promise<void> {
    if (!hasProgram.value) {
      toast.show('Добавьте блок в программу, чтобы включить сцену');
      return;
    }
    await program.resumeAfterBlack();
  }

  function toggleEmergency(): Promise<void> {
    return emergencyActive.value ? resumeAfterEmergency() : applyEmergencySplash();
  }

  function keepEdits(): void {
    tidySettings(emergencyCfg);
    persistEmergencyCfg();
    emergencySettingsOpen.value = false;
  }

  async function saveEmergencyCfg(): Promise<void> {
    keepEdits();
    if (emergencyActive.value) await applyEmergencySplash();
    log(`Настройки аварийной заставки сохранены (${emergencyCfg.kind || 'текст'})`);
  }

  async function showEmergencyNow(): Promise<void> {
    keepEdits();
    await applyEmergencySplash();
    log('Аварийная заставка показана на сцене');
  }

  return {
    emergencySettingsOpen,
    emergencyCfg,
    overlayState,
    emergencyActive,
    emergencyPreviewImage,
    emergencyPreviewVideo,
    hasActiveBlock,
    loadEmergencyCfg,
    persistEmergencyCfg,
    applyEmergencySplash,
    resumeAfterEmergency,
    resumeAfterBlack,
    toggleEmergency,
    saveEmergencyCfg,
    showEmergencyNow,
    /** The settings as they travel in every show sync: the edits included. */
    currentSettings: (): EmergencySplashConfig => ({ ...emergencyCfg }),
  };
});
