import { computed, ref, watch } from 'vue';
import { useChatSettingsStore } from './chat-settings-store';
import { ACCENT_SWATCHES, BACKGROUND_SWATCHES, FONT_SCALES, lengthFromField, sameColour } from './settings-form';

/** The design tab: the settings form's controls; the length field keeps its value while emptied. */
export function useDesignTab() {
  const store = useChatSettingsStore();
  const form = computed(() => store.form);
  const lengthText = ref(String(store.form.maxMessageLength));
  watch(
    () => store.form.maxMessageLength,
    (value) => {
      if (lengthFromField(lengthText.value, value) !== value) lengthText.value = String(value);
    },
  );

  return {
    store,
    form,
    accents: ACCENT_SWATCHES,
    backgrounds: BACKGROUND_SWATCHES,
    scales: FONT_SCALES,
    sameColour,
    lengthText,
    typeLength(text: string) {
      lengthText.value = text;
      store.form.maxMessageLength = lengthFromField(text, store.form.maxMessageLength);
    },
    /** Leaving the field shows the value the form holds, so an emptied field shows it again. */
    settleLength() {
      lengthText.value = String(store.form.maxMessageLength);
    },
    manual: computed({
      get: () => store.form.moderation !== 'off',
      set: (on: boolean) => (store.form.moderation = on ? 'manual' : 'off'),
    }),
  };
}
