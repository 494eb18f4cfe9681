// @vitest-environment happy-dom
import { describe, expect, test } from 'vitest';
import { ref } from 'vue';
import { usePanelDrag } from './use-panel-drag';

const pointer = (type: string, x: number, y: number) =>
  window.dispatchEvent(new MouseEvent(type, { clientX: x, clientY: y }));

describe('dragging a panel', () => {
  test('follows the pointer until release, then lets go', () => {
    const position = ref({ x: 100, y: 100 });
    const { dragStart } = usePanelDrag({ position, viewport: () => ({ width: 1000, height: 700 }) });
    dragStart({ clientX: 10, clientY: 10 });
    pointer('pointermove', 60, 40);
    expect(position.value).toEqual({ x: 150, y: 130 });
    pointer('pointerup', 60, 40);
    pointer('pointermove', 500, 500);
    expect(position.value).toEqual({ x: 150, y: 130 });
  });

  test.each([
    ['past the top left', -900, -900, { x: 0, y: 0 }],
    ['past the bottom right', 5000, 5000, { x: 880, y: 660 }],
  ])('keeps its head inside the window when dragged %s', (_name, x, y, expected) => {
    const position = ref({ x: 100, y: 100 });
    const { dragStart, dragEnd } = usePanelDrag({ position, viewport: () => ({ width: 1000, height: 700 }) });
    dragStart({ clientX: 0, clientY: 0 });
    pointer('pointermove', x, y);
    dragEnd();
    expect(position.value).toEqual(expected);
  });
});
