// @vitest-environment happy-dom
import { flushPromises, mount } from '@vue/test-utils';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { defineComponent, h, nextTick, ref, toRef } from 'vue';
import type { HostEventMessage } from '../../../core/host/bridge';
import { useBrowserStageStore } from '../../stores/browser-stage';
import { fakeConsole, memoryStorage } from '../../testing/fake-console';
import { loadFailureOf, titleBarOffset, useBrowserPanel, type BrowserPanelOptions } from './use-browser-panel';

function fakeClient() {
  const calls: unknown[][] = [];
  const state = {
    url: 'https://a.example/' as string | null,
    probe: { rx: 0, ry: 0, y: 0, debug: '', playing: false },
    openFails: null as string | null,
  };
  const record =
    (name: string) =>
    async (...args: unknown[]) =>
      void calls.push([name, ...args]);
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

function fakeEvents() {
  const listeners = new Map<string, (message: HostEventMessage) => void>();
  return {
    listen<T>(event: string, callback: (message: HostEventMessage<T>) => void) {
      listeners.set(event, callback as (message: HostEventMessage) => void);
      return () => void listeners.delete(event);
    },
    send: (event: string, payload: unknown) => listeners.get(event)?.({ event, payload }),
    listening: () => [...listeners.keys()],
  };
}

// The console holds whether the browser is on the stage and hands it back as a prop on its next
// render, as the browser main view does.
function setUp(overrides: Partial<BrowserPanelOptions> & { stored?: string | null; measurable?: boolean } = {}) {
  const fake = fakeClient();
  const console = fakeConsole({ isDesktop: true });
  const browserStage = useBrowserStageStore();
  const frame = document.createElement('div');
  frame.getBoundingClientRect = () =>
    overrides.measurable === false ? new DOMRect(0, 0, 1, 300) : new DOMRect(72.4, 100, 800, 500);
  const logs: string[] = [];
  const output: boolean[] = [];
  const obscured = ref(false);
  const stageOpen = ref(false);
  const events = fakeEvents();
  const openStageWindow = vi.fn(async () => {});
  const stored = overrides.stored === undefined ? 'https://a.example/' : overrides.stored;
  let panel!: ReturnType<typeof useBrowserPanel>;
  const Panel = defineComponent({
    props: { stageOutput: { type: Boolean, required: true } },
    emits: ['update:stageOutput'],
    setup(props, { emit }) {
      panel = useBrowserPanel({
        client: fake.client,
        isDesktop: true,
        obscured,
        stageOutput: toRef(props, 'stageOutput'),
        stageOpen,
        frame: ref(frame),
        addressField: ref(null),
        storage: memoryStorage(stored === null ? {} : { 'tarvelo.browser.url': stored }),
        openStageWindow,
        hostEvents: events,
        setStageOutput: (value) => {
          output.push(value);
          emit('update:stageOutput', value);
        },
        stageOpened: () => void (stageOpen.value = true),
        log: (text) => void logs.push(text),
        userAgent: 'X11; Linux',
        ...overrides,
      });
      return () => h('div');
    },
  });
  const wrapper = mount(
    defineComponent({
      setup: () => () =>
        h(Panel, { stageOutput: browserStage.browserOnStage, 'onUpdate:stageOutput': browserStage.setBrowserOnStage }),
    }),
    { global: { plugins: [console.pinia] } },
  );
  return {
    ...fake,
    wrapper,
    panel: () => panel,
    logs,
    output,
    obscured,
    browserStage,
    stageOpen,
    openStageWindow,
    events,
  };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('the browser panel', () => {
  test.each<[string, string | null, unknown[][]]>([
    ['nothing stored', null, []],
    ['an address of another scheme stored', 'ftp://files.example', []],
    [
      'a web address stored',
      'https://a.example/',
      [['open', 'operator', 'https://a.example/', { x: 72.4, y: 100, width: 800, height: 500 }]],
    ],
  ])('with %s it opens the view only on a web address', async (_name, stored, opened) => {
    const { named, logs, panel } = setUp({ stored });
    await flushPromises();
    await vi.advanceTimersByTimeAsync(1000 * 2);
    expect(named('open')).toEqual(opened);
    expect(panel().operatorViewOpened.value).toBe(opened.length > 0);
    expect(logs).toEqual(opened.length > 0 ? ['Браузер готов'] : []);
    expect(panel().address.value).toBe(opened.length > 0 ? stored : '');
  });

  test('without a view the first typed address opens one, and only then is it followed', async () => {
    const { named, panel, calls } = setUp({ stored: null });
    await flushPromises();
    await vi.advanceTimersByTimeAsync(1000 * 2);
    expect(calls).toEqual([]);
    panel().address.value = 'b.example';
    await panel().navigate();
    expect(named('open')).toEqual([
      ['open', 'operator', 'https://b.example', { x: 72.4, y: 100, width: 800, height: 500 }],
    ]);
    expect(panel().operatorViewOpened.value).toBe(true);
    await vi.advanceTimersByTimeAsync(1000);
    expect(panel().address.value).toBe('https://a.example/');
  });

  test('switching onto the stage without an address says so, stays off and opens no stage window', async () => {
    const { panel, named, browserStage, logs, openStageWindow } = setUp({ stored: null });
    await flushPromises();
    await panel().setOnStage(true);
    expect(named('open')).toEqual([]);
    expect(openStageWindow).not.toHaveBeenCalled();
    expect(browserStage.browserOnStage).toBe(false);
    expect(panel().browserError.value).toBe('Введите адрес сайта, чтобы вывести его на сцену');
    expect(logs).toContain('Браузер: Введите адрес сайта, чтобы вывести его на сцену');
  });

  test('a page that did not load in the operator view is shown in the panel and logged', async () => {
    const { panel, events, logs, wrapper } = setUp();
    await flushPromises();
    events.send('browser-load-failed', { parent: 'stage', message: 'Сайт не найден' });
    events.send('browser-load-failed', { parent: 'operator', message: 42 });
    expect(panel().browserError.value).toBe('');
    expect(logs.at(-1)).toBe('Браузер на сцене: Сайт не найден');
    events.send('browser-load-failed', { parent: 'operator', message: 'Сайт не найден: nothing.invalid' });
    expect(panel().browserError.value).toBe('Сайт не найден: nothing.invalid');
    expect(logs.at(-1)).toBe('Браузер: Сайт не найден: nothing.invalid');
    wrapper.unmount();
    expect(events.listening()).toEqual([]);
  });

  test('a view whose page died is logged, and shown in the panel once the host stopped reloading it', async () => {
    const { panel, events, logs, wrapper } = setUp();
    await flushPromises();
    const ended = (parent: string, reloading: boolean, message: string) =>
      events.send('browser-process-ended', { parent, reason: 'crashed', reloading, message });
    ended('operator', true, 'страница аварийно завершилась — загружаем её снова');
    ended('stage', false, 'перезагрузка остановлена');
    expect(panel().browserError.value).toBe('');
    expect(logs.slice(-2)).toEqual([
      'Браузер: страница аварийно завершилась — загружаем её снова',
      'Браузер на сцене: перезагрузка остановлена',
    ]);
    ended('operator', false, 'перезагрузка остановлена. Нажмите «Обновить»');
    expect(panel().browserError.value).toBe('перезагрузка остановлена. Нажмите «Обновить»');
    expect(logs.at(-1)).toBe('Браузер: перезагрузка остановлена. Нажмите «Обновить»');
    wrapper.unmount();
    expect(events.listening()).toEqual([]);
  });

  test('a failure the host reports before it answers the open stays shown', async () => {
    const { panel, events, client } = setUp();
    await flushPromises();
    const open = client.open;
    client.open = async (...args: unknown[]) => {
      events.send('browser-load-failed', { parent: 'operator', message: 'Сайт не отвечает' });
      await open(...args);
    };
    panel().address.value = 'https://c.example/';
    await panel().navigate();
    expect(panel().browserError.value).toBe('Сайт не отвечает');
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
    const { panel, state, named, browserStage } = setUp();
    await flushPromises();
    browserStage.setBrowserOnStage(true);
    state.url = 'https://b.example/page';
    await vi.advanceTimersByTimeAsync(1000);
    expect(panel().address.value).toBe('https://b.example/page');
    expect(named('open').at(-1)).toEqual([
      'open',
      'stage',
      'https://b.example/page',
      { x: 0, y: 0, width: 1, height: 1 },
    ]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(named('open').filter((call) => call[1] === 'stage')).toHaveLength(1);
  });

  test('a following answer older than a typed address takes it back neither in the bar nor on the stage', async () => {
    const { panel, client, named } = setUp();
    await flushPromises();
    await panel().setOnStage(true);
    let answer!: (url: string) => void;
    client.currentUrl = () => new Promise((resolve) => (answer = resolve));
    await vi.advanceTimersByTimeAsync(1000);
    panel().address.value = 'https://b.example/';
    await panel().navigate();
    answer('https://a.example/');
    await flushPromises();
    expect(panel().address.value).toBe('https://b.example/');
    expect(named('open').flatMap(([, parent, url]) => (parent === 'stage' ? [url] : []))).toEqual([
      'https://a.example/',
      'https://b.example/',
    ]);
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

  test('switching on mirrors the scroll at once', async () => {
    const { state, named, panel } = setUp();
    await flushPromises();
    state.probe = { ...state.probe, rx: 0, ry: 0.4 };
    await panel().setOnStage(true);
    expect(named('scrollTo')).toEqual([['scrollTo', 'stage', 0, 0.4]]);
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
    const { panel, openStageWindow, stageOpen, output, logs, named, browserStage } = setUp();
    await flushPromises();
    await panel().setOnStage(true);
    expect(openStageWindow).toHaveBeenCalledOnce();
    expect([stageOpen.value, output]).toEqual([true, [true]]);
    expect(logs).toEqual([
      'Браузер готов',
      'Сцена открыта для показа браузера',
      'Браузер выведен на сцену (поверх программы)',
    ]);
    await panel().setOnStage(false);
    expect(named('close')).toEqual([['close', 'stage']]);
    expect(output).toEqual([true, false]);
    expect(browserStage.browserOnStage).toBe(false);
  });

  test('a stage turned off from outside closes the stage view once', async () => {
    const { panel, browserStage, named } = setUp();
    await flushPromises();
    await panel().setOnStage(true);
    browserStage.dropForClosedStage();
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

test.each<[unknown, ReturnType<typeof loadFailureOf>]>([
  [
    { parent: 'operator', message: 'Сайт не отвечает' },
    { parent: 'operator', message: 'Сайт не отвечает' },
  ],
  [
    { parent: 'operator', message: 'x'.repeat(5000) },
    { parent: 'operator', message: 'x'.repeat(500) },
  ],
  [{ parent: 'operator', message: '  ' }, null],
  [{ parent: 7, message: 'x' }, null],
  ['operator', null],
  [null, null],
])('a load failure report %j reads as %j', (payload, failure) => {
  expect(loadFailureOf(payload)).toEqual(failure);
});

test.each<[boolean, string, number]>([
  [true, 'Macintosh; Intel Mac OS X', 28],
  [true, 'X11; Linux x86_64', 0],
  [false, 'Macintosh', 0],
])('the title bar offset in the desktop host %s on %s is %i', (desktop, agent, offset) => {
  expect(titleBarOffset(desktop, agent, { outerHeight: 1656, devicePixelRatio: 2, innerHeight: 800 })).toBe(offset);
});
