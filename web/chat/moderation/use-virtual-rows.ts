import { useEventListener, useResizeObserver } from '@vueuse/core';
import { computed, nextTick, onBeforeUnmount, ref, watch, type Ref } from 'vue';
import { rowWindow } from './row-window';

export interface VirtualRowsOptions<T> {
  items: Ref<readonly T[]>;
  keyOf(item: T): number;
  /** The height taken for a row not drawn yet, in px. */
  estimate: number;
  /** The gap between two rows, in px. */
  gap: number;
  /** The view's height until it is laid out, in px. */
  fallbackHeight: number;
  overscan?: number;
}

const ROW_KEY = 'data-row-key';

/**
 * A list that draws only the rows meeting its scrolling view. Rows are as tall as their content: each
 * drawn row is measured, and one not drawn yet counts as `estimate` until it is. A row is an element
 * carrying `rowKey(item)` as its attributes, inside the element given to `bindViewport`.
 */
export function useVirtualRows<T>({
  items,
  keyOf,
  estimate,
  gap,
  fallbackHeight,
  overscan = 400,
}: VirtualRowsOptions<T>) {
  const viewport = ref<HTMLElement | null>(null);
  const top = ref(0);
  const height = ref(0);
  const heights = new Map<number, number>();
  // Heights live outside Vue's reach; a change of any is told by this count.
  const measured = ref(0);

  useEventListener(viewport, 'scroll', () => (top.value = viewport.value?.scrollTop ?? 0), { passive: true });
  useResizeObserver(viewport, () => (height.value = viewport.value?.clientHeight ?? 0));

  const span = computed(() => {
    void measured.value;
    const list = items.value;
    return rowWindow({
      count: list.length,
      heightOf: (i) => (heights.get(keyOf(list[i]!)) ?? estimate) + gap,
      top: top.value,
      height: height.value || fallbackHeight,
      overscan,
    });
  });
  const rows = computed(() => items.value.slice(span.value.start, span.value.end));

  const observer =
    typeof ResizeObserver === 'function'
      ? new ResizeObserver((entries) => {
          let changed = false;
          for (const entry of entries) {
            const key = Number((entry.target as HTMLElement).getAttribute(ROW_KEY));
            const rowHeight = (entry.target as HTMLElement).offsetHeight;
            if (!Number.isFinite(key) || rowHeight <= 0 || heights.get(key) === rowHeight) continue;
            heights.set(key, rowHeight);
            changed = true;
          }
          if (changed) measured.value += 1;
        })
      : null;

  // The rows drawn change with every scroll and every batch: each set is measured as it is drawn.
  watch(
    rows,
    () =>
      void nextTick(() => {
        if (!observer || !viewport.value) return;
        observer.disconnect();
        viewport.value.querySelectorAll(`[${ROW_KEY}]`).forEach((row) => observer.observe(row));
      }),
    { flush: 'post' },
  );
  // Heights of rows long gone are let go, so a chat that turns its list over many times keeps no more than twice its list.
  watch(items, (list) => {
    if (heights.size <= 2 * list.length) return;
    const kept = new Set(list.map(keyOf));
    for (const key of heights.keys()) if (!kept.has(key)) heights.delete(key);
  });
  onBeforeUnmount(() => observer?.disconnect());

  return {
    /** Takes the scrolling element, as a function ref of the template. */
    bindViewport: (element: unknown) => {
      viewport.value = element instanceof HTMLElement ? element : null;
    },
    rows,
    /** Room for the rows above and below those drawn. */
    padding: computed(() => ({ paddingTop: `${span.value.before}px`, paddingBottom: `${span.value.after}px` })),
    rowKey: (item: T) => ({ [ROW_KEY]: keyOf(item) }),
  };
}
