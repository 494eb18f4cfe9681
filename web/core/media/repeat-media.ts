import type { Directive } from 'vue';

const repeating = new WeakSet<HTMLMediaElement>();

function startAgain(this: HTMLMediaElement): void {
  if (!repeating.has(this)) return;
  this.currentTime = 0;
  // A play refused here (the element emptied as it ended) has its own error event.
  this.play().catch(() => undefined);
}

function want(el: HTMLMediaElement, repeat: boolean | undefined): void {
  if (repeat) repeating.add(el);
  else repeating.delete(el);
}

/**
 * `v-repeat="yes"` on an `<audio>` or `<video>`: while `yes`, the element starts again from its
 * beginning each time it ends. The pages never set `loop`: WebKitGTK repeats such an element by a
 * seek that keeps its pipeline running, and a video this program serves over HTTP then plays twice
 * and stands on its last frame for ever, neither ended nor paused (the same file from memory
 * repeats). An element that ends and is started again plays on.
 */
export const vRepeat: Directive<HTMLMediaElement, boolean | undefined> = {
  mounted(el, { value }) {
    want(el, value);
    el.addEventListener('ended', startAgain);
  },
  updated(el, { value }) {
    want(el, value);
  },
  beforeUnmount(el) {
    el.removeEventListener('ended', startAgain);
    repeating.delete(el);
  },
};
