import { defineStore } from 'pinia';
import { ref } from 'vue';
import { useLogStore } from './log';
import { useConsoleStepsStore } from '../console-steps';

/** Whether the browser panel's page covers the stage; the program's sound is silenced meanwhile. */
export const useBrowserStageStore = defineStore('browser-stage', () => {
  const { steps } = useConsoleStepsStore();
  const { log } = useLogStore();
  const browserOnStage = ref(false);

  function setBrowserOnStage(value: boolean): void {
    if (value === browserOnStage.value) return;
    browserOnStage.value = value;
    steps.applyMixerSettings();
    log(
      value
        ? 'Браузер выведен на сцену · поверх программы, звук программы приглушён'
        : 'Браузер убран со сцены · звук программы восстановлен',
    );
  }

  /** The stage window went away: the mirror ends with it, and the stage link tells the log why. */
  function dropForClosedStage(): void {
    if (!browserOnStage.value) return;
    browserOnStage.value = false;
    steps.applyMixerSettings();
  }

  return { browserOnStage, setBrowserOnStage, dropForClosedStage };
});
