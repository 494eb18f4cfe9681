import { useEventListener } from '@vueuse/core';
import type { Ref } from 'vue';

export interface PanelPosition {
  x: number;
  y: number;
}

export interface PanelDragOptions {
  position: Ref<PanelPosition>;
  /** How much of the panel must stay inside the window so its head can be grabbed again. */
  keepVisible?: { width: number; height: number };
  viewport?: () => { width: number; height: number };
  target?: EventTarget;
}

const pageViewport = () => ({ width: window.innerWidth, height: window.innerHeight });

function clamp(value: number, low: number, high: number): number {
  return Math.min(Math.max(value, low), Math.max(low, high));
}

/**
 * Drags a floating panel by its head: it follows the pointer from the press to the release. The
 * panel stays inside the window, since a head dragged outside could not be reached again.
 */
export function usePanelDrag({
  position,
  keepVisible = { width: 120, height: 40 },
  viewport = pageViewport,
  target,
}: PanelDragOptions) {
  let stops: (() => void)[] = [];

  function end(): void {
    for (const stop of stops) stop();
    stops = [];
  }

  function dragStart(event: { clientX: number; clientY: number }): void {
    end();
    const from = { x: event.clientX, y: event.clientY };
    const start = { ...position.value };
    const on = target ?? window;
    const move = (moved: PointerEvent) => {
      const { width, height } = viewport();
      position.value = {
        x: clamp(start.x + moved.clientX - from.x, 0, width - keepVisible.width),
        y: clamp(start.y + moved.clientY - from.y, 0, height - keepVisible.height),
      };
    };
    stops = [useEventListener(on, 'pointermove', move as EventListener), useEventListener(on, 'pointerup', end)];
  }

  return { dragStart, dragEnd: end };
}
