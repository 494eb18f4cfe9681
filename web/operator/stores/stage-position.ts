import { useTimeoutFn } from '@vueuse/core';
import { defineStore } from 'pinia';
import { ref } from 'vue';
import { StageCommand } from '../../core/bridge/commands';
import { useConsoleStepsStore } from '../console-steps';
import { useEnvStore } from './env';
import { useLogStore } from './log';

/** A live stage answers the question at once; a lost answer is made up by its next beat. */
export const POSITION_WAIT_MS = 4000;
export const POSITION_HELD_TITLE = 'Консоль узнаёт, что сейчас на сцене…';
export const POSITION_HELD_REFUSAL =
  'Команда не выполнена: консоль узнаёт, что сейчас на сцене, — повторите через пару секунд';
export const POSITION_UNANSWERED = 'Сцена не ответила, что показывает: «Запуск» начнёт программу с первого блока';

/**
 * A console that meets a stage already showing something does not know what the audience sees
 * until the stage tells it. Until then a start or a step from the console would throw the show
 * back to its first block, so the controls that move the stage wait, for a bounded time.
 */
export const useStagePositionStore = defineStore('stage-position', () => {
  const env = useEnvStore().get();
  const { log } = useLogStore();

  // A console loaded again after its own crash holds from its first moment: the stage window may
  // well be open, and the operator may click before the console can ask.
  const held = ref(env.recoveredFrom !== '');
  // The next beat that finds the program tells where the show is; this outlives the hold, so a
  // stage that answers late is still followed while the console has not moved on its own.
  let wanted = held.value;
  let told = false;

  const bound = useTimeoutFn(
    () => {
      if (!held.value) return;
      held.value = false;
      log(POSITION_UNANSWERED);
    },
    POSITION_WAIT_MS,
    { immediate: false },
  );

  /** There is a stage: ask it what it shows, and hold the controls until it says or the bound passes. */
  function ask(): void {
    if (told) return;
    held.value = true;
    wanted = true;
    bound.start();
    env.bridge.sendCommand(StageCommand.syncRequest);
  }

  /** No stage to ask: a fresh start is right. */
  function forgo(): void {
    held.value = false;
    wanted = false;
    bound.stop();
  }

  /** True once, for the beat that is to tell the position. */
  function claim(): boolean {
    if (!wanted) return false;
    wanted = false;
    told = true;
    return true;
  }

  /** The stage's position is in the console. */
  function settle(): void {
    held.value = false;
    bound.stop();
  }

  /** True when an action that moves the stage has to wait; the operator is told it did not run. */
  function refuses(): boolean {
    if (!held.value) return false;
    log(POSITION_HELD_REFUSAL);
    useConsoleStepsStore().steps.showMediaToast(POSITION_HELD_TITLE);
    return true;
  }

  return { held, ask, forgo, claim, settle, refuses };
});
