// @vitest-environment happy-dom
import { mount } from '@vue/test-utils';
import { describe, expect, test } from 'vitest';
import VerticalSlider from './VerticalSlider.vue';

/** A slider whose track spans y 100..300 on the page, as a parent would keep it: value in, input out. */
function slider(props: { value: number; min?: number; max?: number; step?: number; origin?: number }) {
  const wrapper = mount(VerticalSlider, {
    props: { label: 'Громкость', valueText: '', ...props },
    attachTo: document.body,
  });
  const el = wrapper.element as HTMLElement;
  el.getBoundingClientRect = () => ({
    top: 100,
    bottom: 300,
    height: 200,
    left: 0,
    right: 22,
    width: 22,
    x: 0,
    y: 100,
    toJSON: () => ({}),
  });
  el.setPointerCapture = () => {};
  const inputs = () => (wrapper.emitted('input') ?? []).map(([value]) => value);
  const commits = () => (wrapper.emitted('commit') ?? []).length;
  const pointer = (type: string, clientY: number) =>
    el.dispatchEvent(new PointerEvent(type, { clientY, button: 0, pointerId: 1, bubbles: true }));
  return { wrapper, el, inputs, commits, pointer };
}

describe('the vertical slider', () => {
  test('tells its value, range and text to assistive technology', () => {
    const { el } = slider({ value: 37 });
    expect(el.getAttribute('role')).toBe('slider');
    expect(el.getAttribute('aria-orientation')).toBe('vertical');
    expect([
      el.getAttribute('aria-valuemin'),
      el.getAttribute('aria-valuemax'),
      el.getAttribute('aria-valuenow'),
    ]).toEqual(['0', '100', '37']);
    expect(el.tabIndex).toBe(0);
  });

  test.each([
    { shown: 100, top: '100.00%' },
    { shown: 0, top: '0.00%' },
    { shown: 90, top: '90.00%' },
  ])('draws the knob of $shown at $top of the height', ({ shown, top }) => {
    const { el } = slider({ value: shown });
    expect((el.querySelector('.vslider__knob') as HTMLElement).style.bottom).toBe(top);
  });

  test.each([
    { value: 0, fill: ['50.00%', '0.00%'] },
    { value: 9, fill: ['50.00%', '37.50%'] },
    { value: -6, fill: ['25.00%', '25.00%'] },
  ])('a gain of $value dB fills from the middle: $fill', ({ value, fill }) => {
    const { el } = slider({ value, min: -12, max: 12, origin: 0 });
    const style = (el.querySelector('.vslider__fill') as HTMLElement).style;
    expect([style.bottom, style.height]).toEqual(fill);
  });

  test.each([
    { key: 'ArrowUp', from: 50, to: 51 },
    { key: 'ArrowRight', from: 50, to: 51 },
    { key: 'ArrowDown', from: 50, to: 49 },
    { key: 'ArrowLeft', from: 50, to: 49 },
    { key: 'PageUp', from: 50, to: 60 },
    { key: 'PageDown', from: 5, to: 0 },
    { key: 'ArrowUp', from: 100, to: null },
    { key: 'Home', from: 50, to: 0 },
    { key: 'End', from: 50, to: 100 },
  ])('$key from $from sets $to, and the player keys on the window never see it', ({ key, from, to }) => {
    const { el, inputs, commits } = slider({ value: from });
    const reached: string[] = [];
    const onWindow = (event: KeyboardEvent) => reached.push(event.key);
    window.addEventListener('keydown', onWindow);
    const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
    el.dispatchEvent(event);
    window.removeEventListener('keydown', onWindow);
    expect(inputs()).toEqual(to === null ? [] : [to]);
    expect(commits()).toBe(1);
    expect([event.defaultPrevented, reached]).toEqual([true, []]);
  });

  test('other keys go on to the console', () => {
    const { el, inputs } = slider({ value: 50 });
    const event = new KeyboardEvent('keydown', { key: 'm', bubbles: true, cancelable: true });
    el.dispatchEvent(event);
    expect([inputs(), event.defaultPrevented]).toEqual([[], false]);
  });

  test('the wheel moves one step per notch, up for up, and keeps the page from scrolling', () => {
    const { el, inputs, commits } = slider({ value: 0, min: -12, max: 12 });
    const up = new WheelEvent('wheel', { deltaY: -100, bubbles: true, cancelable: true });
    el.dispatchEvent(up);
    el.dispatchEvent(new WheelEvent('wheel', { deltaY: 53, bubbles: true, cancelable: true }));
    expect(inputs()).toEqual([1, -1]);
    expect(commits()).toBe(2);
    expect(up.defaultPrevented).toBe(true);
  });

  test('a press jumps to the pointer, a drag follows it to the ends and past them, the release commits once', () => {
    const { pointer, inputs, commits } = slider({ value: 50, min: -12, max: 12 });
    pointer('pointerdown', 150);
    pointer('pointermove', 300);
    pointer('pointermove', 20);
    pointer('pointermove', 250);
    expect(commits()).toBe(0);
    pointer('pointerup', 250);
    pointer('pointermove', 100);
    expect(inputs()).toEqual([6, -12, 12, -6]);
    expect(commits()).toBe(1);
  });

  test('a drag back to the value its parent still shows is sent', () => {
    const { pointer, inputs } = slider({ value: 50 });
    pointer('pointerdown', 100);
    pointer('pointermove', 200);
    expect(inputs()).toEqual([100, 50]);
  });

  test('a pointer that only moves over it changes nothing', () => {
    const { pointer, inputs, commits } = slider({ value: 50 });
    pointer('pointermove', 150);
    pointer('pointerup', 150);
    expect([inputs(), commits()]).toEqual([[], 0]);
  });
});
