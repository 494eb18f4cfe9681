// @vitest-environment happy-dom
import { mount } from '@vue/test-utils';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { defineComponent, h } from 'vue';
import type { StorageRepair } from '../../core/host/host-records';
import type { ConsoleSteps } from '../console-steps';
import { idleSteps } from '../console-steps';
import { useLogStore } from '../stores/log';
import { useStageLinkStore } from '../stores/stage-link';
import { useStagePositionStore } from '../stores/stage-position';
import { fakeConsole, type FakeConsoleOptions } from '../testing/fake-console';
import { createHotKeys } from './hot-keys';
import { useConsole } from './use-console';

/** Steps that write their name into `calls` when used. */
function recordingSteps(calls: string[], overrides: Partial<ConsoleSteps> = {}): Partial<ConsoleSteps> {
  const steps: Partial<ConsoleSteps> = {};
  for (const [name, idle] of Object.entries(idleSteps()) as [keyof ConsoleSteps, (...args: unknown[]) => unknown][]) {
    (steps as Record<string, unknown>)[name] = (...args: unknown[]) => {
      calls.push(name);
      return (overrides[name] as ((...a: unknown[]) => unknown) | undefined)?.(...args) ?? idle(...args);
    };
  }
  return steps;
}

function mountConsole(calls: string[], options: FakeConsoleOptions = {}) {
  const fake = fakeConsole({ ...options, steps: recordingSteps(calls, options.steps) });
  const bridgeListen = fake.bridge.onCommand.bind(fake.bridge);
  fake.bridge.onCommand = (listener) => {
    calls.push('bridge listener');
    return bridgeListen(listener);
  };
  const ask = fake.host.isStageOpen.bind(fake.host);
  fake.host.isStageOpen = () => {
    calls.push('ask stage open');
    return ask();
  };
  const listenHost = fake.env.listenHost;
  fake.env.listenHost = (event, callback) => {
    calls.push(event);
    return listenHost(event, callback);
  };
  const keys = createHotKeys();
  let ready = { value: false };
  const wrapper = mount(
    defineComponent(() => {
      ready = useConsole({ hotKeys: keys }).ready;
      return () => h('div');
    }),
    { global: { plugins: [fake.pinia] } },
  );
  return { ...fake, wrapper, ready: () => ready.value, logged: () => useLogStore().lines.map((line) => line.body) };
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('start-up', () => {
  test('runs its steps in order and ends ready', async () => {
    const calls: string[] = [];
    const { ready, logged, bridge } = mountConsole(calls, {
      isDesktop: true,
      steps: { gpuRenderer: async () => 'llvmpipe' },
    });
    await vi.runOnlyPendingTimersAsync();
    expect(calls).toEqual([
      'setVisualizerSending',
      'bridge listener',
      'program-copy',
      'loadTrackLibrary',
      'loadEmergencySettings',
      'loadMixerSettings',
      'giveUpdaterLog',
      'startUpdateSchedule',
      'startVisualizerFeed',
      'ask stage open',
      'setVisualizerSending',
      'emergencySplash',
      'refreshStore',
      'web-process-ended',
      'stage-closed',
      'startStageHealth',
      'registerPlayerKeys',
      'gpuRenderer',
      'applyMixerSettings',
    ]);
    expect(ready()).toBe(true);
    expect(logged()).toEqual(['Загружено шоу: Демонстрационное шоу', 'Оператор готов', 'GPU: llvmpipe']);
    expect(bridge.sent.map((m) => m.command)).toEqual(['tarvelo:showLoaded']);
  });

  test('says first what the host moved aside as damaged at this start, and passes over what is no repair', async () => {
    const calls: string[] = [];
    const repairs: StorageRepair[] = [
      { kind: 'media', movedTo: '/data/damaged-1/IndexedDB.sqlite3' },
      { kind: 'page', movedTo: '/data/damaged-1/localstorage.sqlite3' },
      { kind: 'cookies', movedTo: '/x' } as never,
      { kind: 'media' } as never,
    ];
    const { logged } = mountConsole(calls, { isDesktop: true, repairs });
    await vi.runOnlyPendingTimersAsync();
    expect(logged().slice(0, 3)).toEqual([
      'База медиатеки была повреждена и начата заново: записи медиатеки потеряны, импортированные файлы остались в папке media; прежняя отложена в «/data/damaged-1/IndexedDB.sqlite3»',
      'Память страницы была повреждена и начата заново: тема, профиль отрисовки и прочие настройки сброшены; прежняя отложена в «/data/damaged-1/localstorage.sqlite3»',
      'Загружено шоу: Демонстрационное шоу',
    ]);
  });

  test.each([
    ['crashed', 'Консоль перезапущена: страница аварийно завершилась'],
    ['memory', 'Консоль перезапущена: страница превысила лимит памяти'],
    ['something else', undefined],
  ])('a page loaded again after its process ended (%s) says so before anything else', async (recoveredFrom, line) => {
    const { logged } = mountConsole([], { isDesktop: true, recoveredFrom });
    await vi.runOnlyPendingTimersAsync();
    expect(logged()[0]).toBe(line ?? 'Загружено шоу: Демонстрационное шоу');
  });

  test.each([
    ['back from its crash, with the stage window open', true, 'crashed', true, true],
    ['started with the stage window already open', true, '', true, true],
    ['back from its crash, with no stage window', true, 'crashed', false, false],
    ['started afresh, with no stage window', true, '', false, false],
    ['in a plain browser', false, '', false, false],
  ])(
    '%s: the show is held and the stage asked what it shows only where a stage is open',
    async (_name, isDesktop, recoveredFrom, open, held) => {
      const fake = mountConsole([], { isDesktop, recoveredFrom, stageOpen: open });
      await vi.advanceTimersByTimeAsync(10);
      expect(fake.ready()).toBe(true);
      expect(useStagePositionStore().held).toBe(held);
      expect(fake.bridge.sent.some((m) => m.command === 'tarvelo:syncRequest')).toBe(held);
    },
  );

  test('applies the mixer settings 500 ms after start-up', async () => {
    const calls: string[] = [];
    mountConsole(calls);
    await vi.advanceTimersByTimeAsync(499);
    expect(calls).not.toContain('applyMixerSettings');
    await vi.advanceTimersByTimeAsync(1);
    expect(calls).toContain('applyMixerSettings');
  });

  test('an online service that never answers holds nothing up', async () => {
    const calls: string[] = [];
    const { ready } = mountConsole(calls, { steps: { refreshStore: () => new Promise<void>(() => {}) } });
    await vi.advanceTimersByTimeAsync(10);
    expect(ready()).toBe(true);
    expect(useStageLinkStore().stageStatus.label).toBe('Сцена подключается…');
  });

  test('a failing question about the stage window counts as closed', async () => {
    const calls: string[] = [];
    mountConsole(calls, { isDesktop: true, stageOpen: true, stageAskFails: true });
    await vi.advanceTimersByTimeAsync(10);
    expect(useStageLinkStore().stageStatus.label).toBe('Сцена закрыта');
  });

  test('local mode needs no service: the sync carries the empty base', async () => {
    const { bridge } = mountConsole([], { onlineServiceBase: '' });
    await vi.advanceTimersByTimeAsync(10);
    expect(bridge.sent[0]).toMatchObject({ command: 'tarvelo:showLoaded', payload: { apiBase: '' } });
  });
});

describe('shut-down', () => {
  test('takes back every listener and timer, in order', async () => {
    const calls: string[] = [];
    const { wrapper, bridge, host } = mountConsole(calls, { isDesktop: true });
    await vi.advanceTimersByTimeAsync(10);
    calls.length = 0;
    wrapper.unmount();
    expect(calls).toEqual([
      'removePlayerKeys',
      'disposeStageHealth',
      'disposeMeters',
      'disposeAppearance',
      'stopUpdateSchedule',
      'stopVisualizerFeed',
      'disposeMusicEngine',
    ]);
    expect([bridge.listeners, host.listening()]).toEqual([0, 0]);
    await vi.advanceTimersByTimeAsync(60000);
    expect(calls).not.toContain('applyMixerSettings');
    expect(vi.getTimerCount()).toBe(0);
  });

  test('during start-up leaves nothing running behind it', async () => {
    const calls: string[] = [];
    const { wrapper, bridge, host } = mountConsole(calls, { isDesktop: true });
    wrapper.unmount();
    await vi.advanceTimersByTimeAsync(60000);
    expect(calls).not.toContain('stage-closed');
    expect(calls).not.toContain('startStageHealth');
    expect([bridge.listeners, host.listening(), vi.getTimerCount()]).toEqual([0, 0, 0]);
  });
});
