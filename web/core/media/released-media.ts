import type { Directive } from 'vue';

export interface ReleasableMedia {
  pause(): void;
  removeAttribute(name: string): void;
  load(): void;
}

/**
 * Stops an element and lets go of its file. A media element taken out of the page keeps its
 * decoder and buffers until the garbage collector happens to reach it, and the engine's memory is
 * not what makes the collector run: in a long show the dropped players of every preview and
 * block pile up. Emptying the element frees them at once.
 */
export function releaseMedia(el: ReleasableMedia): void {
  el.pause();
  el.removeAttribute('src');
  el.load();
}

/** `v-release-media` on an `<audio>` or `<video>`: released when the element leaves the page. */
export const vReleaseMedia: Directive<HTMLMediaElement> = {
  beforeUnmount: (el) => releaseMedia(el),
};
