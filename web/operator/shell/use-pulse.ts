import { onBeforeUnmount, onMounted, readonly, ref } from 'vue';

/**
 * Half a pulse: the marks are bright for one half and dim for the other. Each change costs the
 * page a whole rendering update (measured at some 25 ms of processor time on a loaded machine
 * without a graphics chip, on either render path), so the beat is slow: a second each way.
 */
export const PULSE_HALF_MS = 1000;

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
