import { useTimeoutFn } from '@vueuse/core';
import { defineStore } from 'pinia';
import { ref } from 'vue';

export const TOAST_MS = 3200;

/** The console's short message strip: one text at a time, each shown for its full time. */
export const useMediaToastStore = defineStore('media-toast', () => {
  const text = ref<string | null>(null);
  const timer = useTimeoutFn(() => (text.value = null), TOAST_MS, { immediate: false });

  function show(message: string): void {
    text.value = message;
    timer.stop();
    timer.start();
  }

  return { text, show };
});
