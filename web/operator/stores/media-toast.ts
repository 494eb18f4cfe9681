import { useTimeoutFn } from '@vueuse/core';
import { defineStore } from 'pinia';
import { ref } from 'vue';

export const TOAST_MS = 3200;

/** The console's one short message strip: a new text replaces the shown one and restarts its time. */
export const useMediaToastStore = defineStore('media-toast', () => {
  const text = ref('');
  const timer = useTimeoutFn(() => (text.value = ''), TOAST_MS, { immediate: false });

  function showMediaToast(message: string): void {
    text.value = message;
    timer.stop();
    timer.start();
  }

  return { text, showMediaToast };
});
