import { onBeforeUnmount, onMounted, readonly, ref } from 'vue';

/**
 * Half a pulse: the marks are bright for one half and dim for the other. Each change costs the
 * page a whole rendering update, and the host a copy of the picture: some 3.5 ms of processor time
 * on a quiet machine without a graphics chip (a bare web view pays the same for one dot), up to
 * 25 ms on a loaded one. At a second each way the beat alone added some 60 % to what a still live
 * show costs, so it is slower still: a breath of three seconds.
 */
export const PULSE_HALF_MS = 1500;

const dim = ref(false);
let shown = 0;
let timer: ReturnType<typeof setInterval> | undefined;

/**
 * The console's pulsing marks (the live badge, the emergency splash, the browser on the stage)
 * share one slow beat. A CSS animation, even a stepped one, has the page restyle on every frame
 * for as long as a show runs; this changes the picture twice a beat and leaves the page and the
 * host idle in between. The beat runs only while some mark is shown.
 */
export function usePulse() {
  onMounted(() => {
    shown += 1;
    timer ??= setInterval(() => (dim.value = !dim.value), PULSE_HALF_MS);
  });
  onBeforeUnmount(() => {
    shown -= 1;
    if (shown > 0) return;
    clearInterval(timer);
    timer = undefined;
    dim.value = false;
  });
  return readonly(dim);
}
