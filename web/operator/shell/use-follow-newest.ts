import { useEventListener } from '@vueuse/core';
import { watch, type Ref } from 'vue';

// Within this distance of the end the reader counts as reading the newest lines.
const END_SLACK_PX = 8;

/** Keeps a scrolling box at its newest lines as they arrive, unless the reader scrolled away from them. */
export function useFollowNewest(box: Ref<HTMLElement | null>, content: () => unknown): void {
  let following = true;

  function toEnd(): void {
    const element = box.value;
    if (element && following) element.scrollTop = element.scrollHeight;
  }

  useEventListener(
    box,
    'scroll',
    () => {
      const element = box.value;
      if (element) following = element.scrollHeight - element.scrollTop - element.clientHeight <= END_SLACK_PX;
    },
    { passive: true },
  );
  // A box that appears (the panel opened) starts at the newest line.
  watch(
    box,
    () => {
      following = true;
      toEnd();
    },
    { flush: 'post' },
  );
  watch(content, toEnd, { flush: 'post' });
}
