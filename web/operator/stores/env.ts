import { defineStore } from 'pinia';
import { markRaw, shallowRef } from 'vue';
import type { ConsoleEnv } from '../console-env';

/** Holds the console's outside world; set once before any other store of the console is used. */
export const useEnvStore = defineStore('console-env', () => {
  const current = shallowRef<ConsoleEnv | null>(null);
  function set(env: ConsoleEnv): void {
    current.value = markRaw(env);
  }
  function get(): ConsoleEnv {
    if (!current.value) throw new Error('console environment not set');
    return current.value;
  }
  return { current, set, get };
});
