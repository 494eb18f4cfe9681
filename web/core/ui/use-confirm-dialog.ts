import { useEventListener } from '@vueuse/core';
import { nextTick, useTemplateRef, watch, type ShallowRef } from 'vue';
import type { ConfirmRequest } from './confirm-slot';

/**
 * Enter confirms and Escape cancels while a question is open, whichever button has the focus;
 * the focus starts on the cancel button so a stray click or key press does not confirm.
 */
export function useConfirmDialog(pending: ShallowRef<ConfirmRequest | null>) {
  const cancelButton = useTemplateRef<HTMLButtonElement>('cancel-button');
  let stopKeys: (() => void) | undefined;

  function onKey(event: KeyboardEvent): void {
    const request = pending.value;
    if (!request || (event.key !== 'Enter' && event.key !== 'Escape')) return;
    event.preventDefault();
    event.stopPropagation();
    request.answer(event.key === 'Enter');
  }

  watch(
    pending,
    (request) => {
      stopKeys?.();
      stopKeys = undefined;
      if (!request) return;
      stopKeys = useEventListener(window, 'keydown', onKey, { capture: true });
      void nextTick(() => cancelButton.value?.focus());
    },
    { immediate: true },
  );
}
