import { inject, shallowRef, type InjectionKey } from 'vue';
import type { AskConfirm, ConfirmOptions } from '../console-keys';

export interface ConfirmRequest {
  message: string;
  okLabel: string;
  cancelLabel: string;
  danger: boolean;
  answer(yes: boolean): void;
}

/** One question at a time: a new one answers the open one with no before it takes the slot. */
export function createConfirmSlot() {
  const pending = shallowRef<ConfirmRequest | null>(null);

  const ask: AskConfirm = (message: string, options: ConfirmOptions = {}) => {
    if (options.withdraw?.aborted) return Promise.resolve(false);
    pending.value?.answer(false);
    return new Promise<boolean>((resolve) => {
      const request: ConfirmRequest = {
        message,
        okLabel: options.okLabel ?? 'Продолжить',
        cancelLabel: options.cancelLabel ?? 'Отмена',
        danger: options.danger ?? false,
        answer(yes) {
          if (pending.value === request) pending.value = null;
          resolve(yes);
        },
      };
      pending.value = request;
      options.withdraw?.addEventListener('abort', () => request.answer(false), { once: true });
    });
  };

  return { pending, askConfirm: ask };
}

export type ConfirmSlot = ReturnType<typeof createConfirmSlot>;

/**
 * The page's one slot, for the dialog that shows its question and the views that keep out of its way;
 * everyone else asks through `ASK_CONFIRM_KEY`.
 */
export const CONFIRM_SLOT_KEY: InjectionKey<ConfirmSlot> = Symbol('confirmSlot');

export function injectConfirmSlot(): ConfirmSlot {
  const slot = inject(CONFIRM_SLOT_KEY, null);
  if (!slot) throw new Error('no question slot provided to this page');
  return slot;
}
