import { computed, ref, type Ref } from 'vue';

export interface VerticalSliderOptions {
  min: Ref<number>;
  max: Ref<number>;
  step: Ref<number>;
  value: Ref<number>;
  /** The value moved; a drag sends many of these. */
  input(value: number): void;
  /** The value settled: a drag let go, a key or a wheel notch. */
  commit(): void;
}

/** Keys that move a slider by one step and by a tenth of its range. */
const STEPS: Readonly<Record<string, number>> = { ArrowUp: 1, ArrowRight: 1, ArrowDown: -1, ArrowLeft: -1 };
const PAGES: Readonly<Record<string, number>> = { PageUp: 1, PageDown: -1 };

/**
 * A vertical slider drawn by the page itself: the web view of the desktop program lays range
 * inputs out only horizontally, and a rotated one neither shows nor takes its value. Top is the
 * maximum; a press anywhere on the track jumps there and drags from there.
 */
export function useVerticalSlider(options: VerticalSliderOptions) {
  const dragging = ref(false);
  const span = () => Math.max(0, options.max.value - options.min.value);

  /** The value held to the range and rounded to the step. */
  function settle(raw: number): number {
    const { min, max, step } = { min: options.min.value, max: options.max.value, step: options.step.value };
    if (!Number.isFinite(raw)) return min;
    const steps = step > 0 ? Math.round((raw - min) / step) * step : raw - min;
    return Math.min(max, Math.max(min, Number((min + steps).toFixed(6))));
  }

  /** Where the value sits on the track, 0 at the bottom, 1 at the top. */
  const ratioOf = (value: number) => (span() > 0 ? (settle(value) - options.min.value) / span() : 0);
  const ratio = computed(() => ratioOf(options.value.value));

  // What this slider last sent: a parent may show it a frame later, and a drag that comes back to
  // the shown value within that frame must still be sent.
  let sent: number | null = null;

  function set(raw: number): void {
    const next = settle(raw);
    if (next === (sent ?? settle(options.value.value))) return;
    sent = next;
    options.input(next);
  }

  function settleDown(): void {
    sent = null;
    options.commit();
  }

  function valueAt(clientY: number, track: DOMRect): number {
    if (!(track.height > 0)) return options.value.value;
    const fromBottom = Math.min(1, Math.max(0, (track.bottom - clientY) / track.height));
    return options.min.value + fromBottom * span();
  }

  function onPointerDown(event: PointerEvent): void {
    if (event.button !== 0) return;
    const track = event.currentTarget as HTMLElement;
    event.preventDefault();
    track.focus();
    track.setPointerCapture?.(event.pointerId);
    dragging.value = true;
    set(valueAt(event.clientY, track.getBoundingClientRect()));
  }

  function onPointerMove(event: PointerEvent): void {
    if (!dragging.value) return;
    set(valueAt(event.clientY, (event.currentTarget as HTMLElement).getBoundingClientRect()));
  }

  function onPointerEnd(): void {
    if (!dragging.value) return;
    dragging.value = false;
    settleDown();
  }

  function nudge(raw: number): void {
    set(raw);
    settleDown();
  }

  function onKeyDown(event: KeyboardEvent): void {
    const step = options.step.value > 0 ? options.step.value : span() / 100;
    const page = Math.max(step, span() / 10);
    const now = options.value.value;
    let next: number;
    if (event.key in STEPS) next = now + STEPS[event.key]! * step;
    else if (event.key in PAGES) next = now + PAGES[event.key]! * page;
    else if (event.key === 'Home') next = options.min.value;
    else if (event.key === 'End') next = options.max.value;
    else return;
    // The console's own hot keys (M, S, arrows for stepping) never see a key a slider took.
    event.preventDefault();
    event.stopPropagation();
    nudge(next);
  }

  function onWheel(event: WheelEvent): void {
    if (event.deltaY === 0) return;
    event.preventDefault();
    const step = options.step.value > 0 ? options.step.value : span() / 100;
    nudge(options.value.value + (event.deltaY < 0 ? step : -step));
  }

  return { dragging, ratio, ratioOf, settle, onPointerDown, onPointerMove, onPointerEnd, onKeyDown, onWheel };
}
