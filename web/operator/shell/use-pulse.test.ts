// @vitest-environment happy-dom
import { mount } from '@vue/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defineComponent, h, nextTick, ref } from 'vue';
import PulseDot from './PulseDot.vue';
import { PULSE_HALF_MS } from './use-pulse';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const dimmed = (wrapper: ReturnType<typeof mount>) => wrapper.findAll('.tone-dot').map((dot) => dot.classes('dim'));

describe('the pulsing marks', () => {
  it('share one slow beat that runs only while a mark is shown', async () => {
    const marks = ref(0);
    const wrapper = mount(
      defineComponent(
        () => () =>
          h(
            'div',
            Array.from({ length: marks.value }, () => h(PulseDot, { tone: 'red' })),
          ),
      ),
    );
    // The page's other timers come and go as the clock moves: only the beat's own are counted.
    const started = vi.spyOn(globalThis, 'setInterval');
    const stopped = vi.spyOn(globalThis, 'clearInterval');
    const running = () => {
      const cleared = new Set(stopped.mock.calls.map(([id]) => id));
      return started.mock.results.filter((result) => !cleared.has(result.value)).length;
    };
    marks.value = 2;
    await nextTick();
    expect(running()).toBe(1);
    expect(dimmed(wrapper)).toEqual([false, false]);

    vi.advanceTimersByTime(PULSE_HALF_MS);
    await nextTick();
    expect(dimmed(wrapper)).toEqual([true, true]);
    vi.advanceTimersByTime(PULSE_HALF_MS);
    await nextTick();
    expect(dimmed(wrapper)).toEqual([false, false]);

    marks.value = 1;
    await nextTick();
    expect(running()).toBe(1);
    marks.value = 0;
    await nextTick();
    expect(running()).toBe(0);
    wrapper.unmount();
  });

  it('a mark shown again starts bright', async () => {
    const shown = ref(true);
    const wrapper = mount(defineComponent(() => () => h('div', shown.value ? [h(PulseDot, { tone: 'warn' })] : [])));
    vi.advanceTimersByTime(PULSE_HALF_MS);
    shown.value = false;
    await nextTick();
    shown.value = true;
    await nextTick();
    expect(dimmed(wrapper)).toEqual([false]);
    expect(wrapper.find('.tone-dot').classes()).toEqual(expect.arrayContaining(['pulse', 'warn']));
    wrapper.unmount();
  });
});
