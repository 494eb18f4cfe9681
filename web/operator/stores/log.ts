import { defineStore } from 'pinia';
import { computed, ref, shallowRef, triggerRef } from 'vue';
import { appendLog, removeLogTag, type LogEntry } from '../shell/operator-log';
import { useEnvStore } from './env';

/** The operator's log, in memory only: a reload starts an empty one. */
export const useLogStore = defineStore('log', () => {
  const env = useEnvStore().get();
  // Lines are plain records edited in place: a new line tells the log's readers once, without a
  // proxy around each of the hundreds kept.
  const lines = shallowRef<LogEntry[]>([]);
  const open = ref(false);

  function log(text: string, tag?: string): void {
    appendLog(lines.value, text, { at: new Date(env.now()), tag });
    triggerRef(lines);
  }
  function removeTag(tag: string): void {
    removeLogTag(lines.value, tag);
    triggerRef(lines);
  }
  function clear(): void {
    lines.value = [];
  }
  const text = computed(() => lines.value.map((entry) => entry.text).join('\n'));
  const count = computed(() => lines.value.length);

  return { lines, open, log, removeTag, clear, text, count };
});
