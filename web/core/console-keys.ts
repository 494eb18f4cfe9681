import { inject, type InjectionKey } from 'vue';

/** Options of a yes-or-no question; the labels default to "Продолжить" and "Отмена". */
export interface ConfirmOptions {
  okLabel?: string;
  cancelLabel?: string;
  danger?: boolean;
  /** Takes the question back (answered no) once it no longer applies. */
  withdraw?: AbortSignal;
}

/** Asks the operator one question at a time; a newer question answers an open one with no. */
export type AskConfirm = (message: string, options?: ConfirmOptions) => Promise<boolean>;

/** Writes one line to the operator's log; `tag` groups lines that are replaced together. */
export type LogLine = (text: string, tag?: string) => void;

/** How every feature of the console, the music player and the chat reaches the shared question and log. */
export const ASK_CONFIRM_KEY: InjectionKey<AskConfirm> = Symbol('askConfirm');
export const LOG_KEY: InjectionKey<LogLine> = Symbol('log');

/** The page's question, provided by its composition to every component and store of the page. */
export function injectAskConfirm(): AskConfirm {
  const ask = inject(ASK_CONFIRM_KEY, null);
  if (!ask) throw new Error('no question provided to this page');
  return ask;
}
