import type { Directive } from 'vue';

/** An input that opens for editing gets the focus with its text selected. */
export const vFocusSelect: Directive<HTMLInputElement> = {
  mounted(el) {
    el.focus();
    el.select();
  },
};
