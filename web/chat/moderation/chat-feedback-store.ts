import { defineStore } from 'pinia';
import { computed, ref, shallowRef } from 'vue';
import { fieldFaultsText } from '../../core/api/field-faults';

export const NOTICE_MS = 4000;
export const ERROR_MS = 6000;

type Schedule = (run: () => void, ms: number) => unknown;

/** The answers whose records the panel reads field by field, each naming what it left out. */
export type FaultyList = 'chats' | 'chat' | 'messages' | 'participants';
const FAULTY_LISTS: readonly FaultyList[] = ['chats', 'chat', 'messages', 'participants'];

function messageOf(error: unknown): string {
  return error instanceof Error && error.message ? error.message : 'Ошибка';
}

/** The panel's two lines to the operator: what was done, and what went wrong. */
export const useChatFeedbackStore = defineStore('chat-feedback', () => {
  // Lines are cleared only while the panel is mounted: its own timers, handed in at mount.
  let schedule: Schedule | null = null;
  const shownError = ref<string | null>(null);
  const noticeText = ref<string | null>(null);
  const faults = shallowRef<Partial<Record<FaultyList, readonly string[]>>>({});

  // What a list left out is named for as long as the panel shows that list, beneath any error of the
  // moment: a record left out stays out until the service answers the list again.
  const faultsNote = computed(() => {
    const named = new Set(FAULTY_LISTS.flatMap((list) => faults.value[list] ?? []));
    return fieldFaultsText([...named]) || null;
  });
  const errorText = computed(() => shownError.value ?? faultsNote.value);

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
    shownError.value = text;
    if (!sticky) schedule?.(() => (shownError.value = null), ERROR_MS);
  }

  const showError = (error: unknown) => showErrorText(messageOf(error));

  /** What the latest answer of `list` left out, named in place of the earlier answer's; none clears it. */
  function noteFaults(list: FaultyList, named: readonly string[]): void {
    const before = faultsNote.value;
    faults.value = { ...faults.value, [list]: named };
    // A note that says something new takes the line from an error that would stay until replaced.
    if (faultsNote.value !== null && faultsNote.value !== before) shownError.value = null;
  }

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
    shownError.value = null;
    noticeText.value = null;
    faults.value = {};
  }

  return { errorText, noticeText, bindTimers, showNotice, showErrorText, showError, noteFaults, attempt, reset };
});
