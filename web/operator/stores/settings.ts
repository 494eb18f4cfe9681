import { defineStore } from 'pinia';
import { ref } from 'vue';
import { StageCommand } from '../../core/bridge/commands';
import {
  loadRenderProfileMode,
  resolveRenderProfile,
  saveRenderProfileMode,
  type RenderProfileKind,
  type RenderProfileMode,
} from '../../core/render/render-profile';
import { useEnvStore } from './env';
import { useLogStore } from './log';

const MODE_WORDS: Record<RenderProfileMode, string> = { auto: 'авто', eco: 'экономный', quality: 'качество' };
const KIND_WORDS: Record<RenderProfileKind, string> = { eco: 'эконом', balanced: 'стандарт', quality: 'качество' };

/** The console's stored settings that travel to the stage with every show sync. */
export const useSettingsStore = defineStore('settings', () => {
  const env = useEnvStore().get();
  const renderMode = ref<RenderProfileMode>(loadRenderProfileMode());

  function setRenderMode(mode: RenderProfileMode): void {
    renderMode.value = mode;
    saveRenderProfileMode(mode);
    env.bridge.sendCommand(StageCommand.renderProfile, { mode });
    const profile = resolveRenderProfile(mode);
    useLogStore().log(
      `Отрисовка сцены: ${MODE_WORDS[mode]} (${KIND_WORDS[profile.kind]}, буфер ${Math.round(profile.maxPixels / 1000)}K пикселей)`,
    );
  }

  return { renderMode, setRenderMode };
});
