import { defineStore } from 'pinia';
import { ref } from 'vue';
import { useEnvStore } from './env';
import { useLogStore } from './log';

/** Whether the browser panel's page covers the stage; the program's sound is silenced meanwhile. */
export const useBrowserStageStore = defineStore('browser-stage', () => {
  const env = useEnvStore().get();
  const { log } = useLogStore();
  const browserOnStage = ref(false);

  function setBrowserOnStage(value: boolean): void {
    if (value === browserOnStage.value) return;
    browserOnStage.value = value;
    env.seams.applyMixerSettings();
    log(value ? 'Браузер выведен на сцену · поверх программы, звук программы приглушён' : 'Браузер убран со сцены · звук программы восстановлен');
  }

  return { browserOnStage, setBrowserOnStage };
});
