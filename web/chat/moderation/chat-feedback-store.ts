import { defineStore } from 'pinia';
import { ref } from 'vue';

export const NOTICE_MS = 4000;
export const ERROR_MS = 6000;

type Schedule = (run: () => void, ms: number) => unknown;

function messageOf(error: unknown): string {
  return error instanceof Error && error.message ? error.message : 'Ошибка';
}

/** The panel's two lines to the operator: what was done, and what went wrong. */
export const useChatFeedbackStore = defineStore('chat-feedback', () => {
  // Lines are cleared only while the panel is mounted: its own timers, handed in at mount.
  let schedule: Schedule | null = null;
  const errorText = ref<string | null>(null);
  const noticeText = ref<string | null>(null);

  function bindTimers(given: Schedule | null): void {
    schedule = given;
  }

  // Each line is cleared by its own timer, even when a newer one was shown meanwhile.
  function showNotice(text: string): void {
    noticeText.value = text;
    schedule?.(() => (noticeText.value = null), NOTICE_MS);
  }

  /** A sticky error stays until another message takes its place. */
  function showErrorText(text: string, { sticky = false } = {}): void {
    errorText.value = text;
    if (!sticky) schedule?.(() => (errorText.value = null), ERROR_MS);
  }

  const showError = (error: unknown) => showErrorText(messageOf(error));

  /** Runs the work; a failure is shown, and answers false. */
  async function attempt(work: () => Promise<void>): Promise<boolean> {
    try {
      await work();
      return true;
    } catch (error) {
      showError(error);
      return false;
    }
  }

  function reset(): void {
    errorText.value = null;
    noticeText.value = null;
  }

  return { errorText, noticeText, bindTimers, showNotice, showErrorText, showError, attempt, reset };
});
