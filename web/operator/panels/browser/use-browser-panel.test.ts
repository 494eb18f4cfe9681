// @vitest-environment happy-dom
import { flushPromises, mount } from '@vue/test-utils';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { defineComponent, h, nextTick, ref } from 'vue';
import { BROWSER_HOME_PAGE } from '../../../core/browser/browser-address';
import { memoryStorage } from '../../testing/fake-console';
import { titleBarOffset, useBrowserPanel, type BrowserPanelOptions } from './use-browser-panel';

function fakeClient() {
  const calls: unknown[][] = [];
  const state = { url: 'https://a.example/' as string | null, probe: { rx: 0, ry: 0, y: 0, debug: '', playing: false }, openFails: null as string | null };
  const record = (name: string) => async (...args: unknown[]) => void calls.push([name, ...args]);
  return {
    calls,
    state,
    named: (name: string) => calls.filter((call) => call[0] === name),
    client: {
      async open(...args: unknown[]) {
        calls.push(['open', ...args]);
        if (state.openFails) throw new Error(state.openFails);
      },
      bounds: record('bounds'),
      visible: record('visible'),
      action: record('action'),
      close: record('close'),
      scrollTo: record('scrollTo'),
      async currentUrl() {
        return state.url;
      },
      async probe() {
        return { ...state.probe };
      },
    },
  };
}

function setUp(overrides: Partial<BrowserPanelOptions> & { stored?: string; measurable?: boolean } = {}) {
  const fake = fakeClient();
  const frame = document.createElement('div');
  frame.getBoundingClientRect = () => (overrides.measurable === false ? new DOMRect(0, 0, 1, 300) : new DOMRect(72.4, 100, 800, 500));
  const logs: string[] = [];
  const output: boolean[] = [];
  const obscured = ref(false);
  const stageOutput = ref(false);
  const stageOpen = ref(false);
  const openStageWindow = vi.fn(async () => {});
  let panel!: ReturnType<typeof useBrowserPanel>;
  const wrapper = mount(
    defineComponent({
      setup() {
        panel = useBrowserPanel({
          client: fake.client,
          isDesktop: true,
          obscured,
          stageOutput,
          stageOpen,
          frame: ref(frame),
          addressField: ref(null),
          storage: memoryStorage(overrides.stored ? { 'tarvelo.browser.url': overrides.stored } : {}),
          openStageWindow,
          setStageOutput: (value) => {
            output.push(value);
            stageOutput.value = value;
          },
          stageOpened: () => void (stageOpen.value = true),
          log: (text) => void logs.push(text),
          userAgent: 'X11; Linux',
          ...overrides,
        });
        return () => h('div');
      },
    }),
  );
  return { ...fake, wrapper, panel: () => panel, logs, output, obscured, stageOutput, stageOpen, openStageWindow };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('the browser panel', () => {
  test('starts on the home page when the stored address is no web address', async () => {
    const { named, logs } = setUp({ stored: 'ftp://files.example' });
    await flushPromises();
    expect(named('open')).toEqual([['open', 'operator', BROWSER_HOME_PAGE, { x: 72.4, y: 100, width: 800, height: 500 }]]);
    expect(logs).toEqual(['Браузер готов']);
  });

  test('an area it cannot measure is an error and starts no timers', async () => {
    const { panel, named } = setUp({ measurable: false });
    await flushPromises();
    vi.advanceTimersByTime(1000 * 3);
    expect(panel().browserError.value).toBe('Не удалось определить область браузера');
    expect(named('open')).toEqual([]);
  });

  test('a refused address shows the host text', async () => {
    const { panel, state, logs } = setUp();
    await flushPromises();
    state.openFails = 'Разрешены только адреса http:// и https://';
    panel().address.value = 'ftp://files.example';
    await panel().navigate();
    expect(panel().browserError.value).toBe('Разрешены только адреса http:// и https://');
    expect(logs).toContain('Браузер: Разрешены только адреса http:// и https://');
  });

  test('follows the view address every second and opens it on the stage while mirroring', async () => {
    const { panel, state, named, stageOutput } = setUp();
    await flushPromises();
    stageOutput.value = true;
    state.url = 'https://b.example/page';
    await vi.advanceTimersByTimeAsync(1000);
    expect(panel().address.value).toBe('https://b.example/page');
    expect(named('open').at(-1)).toEqual(['open', 'stage', 'https://b.example/page', { x: 0, y: 0, width: 1, height: 1 }]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(named('open').filter((call) => call[1] === 'stage')).toHaveLength(1);
  });

  test('typing in the focused address bar is not overwritten by the following', async () => {
    const field = document.createElement('input');
    document.body.appendChild(field);
    const { panel, state } = setUp({ addressField: ref(field) });
    await flushPromises();
    field.focus();
    panel().address.value = 'кви';
    state.url = 'https://b.example/';
    await vi.advanceTimersByTimeAsync(1000);
    expect(panel().address.value).toBe('кви');
    field.blur();
    await vi.advanceTimersByTimeAsync(1000);
    expect(panel().address.value).toBe('https://b.example/');
    field.remove();
  });

  test('scrolls below a thousandth in both directions do not move the stage', async () => {
    const { state, named, panel } = setUp();
    await flushPromises();
    await panel().setOnStage(true);
    state.probe = { ...state.probe, rx: 0.0009, ry: 0.0009 };
    await vi.advanceTimersByTimeAsync(180);
    state.probe = { ...state.probe, rx: 0, ry: 0.5 };
    await vi.advanceTimersByTimeAsync(180);
    expect(named('scrollTo')).toEqual([
      ['scrollTo', 'stage', 0, 0],
      ['scrollTo', 'stage', 0, 0.5],
    ]);
  });

  test('switching onto a closed stage opens the stage window first', async () => {
    const { panel, openStageWindow, stageOpen, output, logs, named } = setUp();
    await flushPromises();
    await panel().setOnStage(true);
    expect(openStageWindow).toHaveBeenCalledOnce();
    expect([stageOpen.value, output]).toEqual([true, [true]]);
    expect(logs).toEqual(['Браузер готов', 'Сцена открыта для показа браузера', 'Браузер выведен на сцену (поверх программы)']);
    await panel().setOnStage(false);
    expect(named('close')).toEqual([['close', 'stage']]);
    expect(output).toEqual([true, false]);
  });

  test('a stage turned off from outside closes the stage view once', async () => {
    const { panel, stageOutput, named } = setUp();
    await flushPromises();
    await panel().setOnStage(true);
    stageOutput.value = false;
    await nextTick();
    expect(named('close')).toEqual([['close', 'stage']]);
  });

  test('the view hides while obscured and when the panel goes, and the timers stop', async () => {
    const { obscured, named, wrapper } = setUp();
    await flushPromises();
    obscured.value = true;
    await nextTick();
    obscured.value = false;
    await nextTick();
    wrapper.unmount();
    await flushPromises();
    expect(named('visible')).toEqual([
      ['visible', 'operator', false],
      ['visible', 'operator', true],
      ['visible', 'operator', false],
    ]);
    const asked = named('open').length;
    await vi.advanceTimersByTimeAsync(1000 * 3);
    expect(named('open')).toHaveLength(asked);
  });

  test('outside the desktop host nothing is asked of a host', async () => {
    const { named } = setUp({ isDesktop: false });
    await flushPromises();
    await vi.advanceTimersByTimeAsync(1000 * 2);
    expect(named('open')).toEqual([]);
  });
});

test.each<[boolean, string, number]>([
  [true, 'Macintosh; Intel Mac OS X', 28],
  [true, 'X11; Linux x86_64', 0],
  [false, 'Macintosh', 0],
])('the title bar offset in the desktop host %s on %s is %i', (desktop, agent, offset) => {
  expect(titleBarOffset(desktop, agent, { outerHeight: 1656, devicePixelRatio: 2, innerHeight: 800 })).toBe(offset);
});
