// @vitest-environment happy-dom
import { flushPromises, mount } from '@vue/test-utils';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import type { UpdateProgress, UpdaterApi } from '../../../core/host/updater-api';
import { updateSteps } from '../../features';
import ConsoleFrame from '../../shell/ConsoleFrame.vue';
import { useLogStore } from '../../stores/log';
import { fakeConsole } from '../../testing/fake-console';

// The changelog is not reachable here; the offer keeps its own notes.
beforeEach(() => {
  vi.stubGlobal(
    'fetch',
    vi.fn(async () => new Response('{}', { status: 404 })),
  );
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
  document.body.innerHTML = '';
});

function fakeUpdater(offers: ({ version: string } | null)[]) {
  return {
    check: vi.fn(async () => {
      const next = offers.shift() ?? null;
      return next && { currentVersion: '0.8.6', body: '- Быстрее', date: '', ...next };
    }),
    downloadAndInstall: vi.fn(async (_: string, on: (p: UpdateProgress) => void) => {
      on({ event: 'Started', contentLength: 10 });
      on({ event: 'Progress', chunkLength: 10 });
      on({ event: 'Finished' });
    }),
    release: vi.fn(async () => {}),
    restart: vi.fn(async () => {}),
  } satisfies UpdaterApi;
}

async function console_(updater: UpdaterApi) {
  const fake = fakeConsole({ isDesktop: true, updater, steps: updateSteps() });
  const wrapper = mount(ConsoleFrame, { global: { plugins: [fake.pinia] }, attachTo: document.body });
  await flushPromises();
  const button = () => wrapper.get('[data-testid="update-button"]');
  return { wrapper, button };
}

test('the schedule starts with the console, its lines reach the journal, and it stops with it', async () => {
  vi.useFakeTimers();
  const updater = fakeUpdater([{ version: '0.8.7' }]);
  const { wrapper, button } = await console_(updater);
  await vi.advanceTimersByTimeAsync(4000);
  expect(updater.check).toHaveBeenCalledOnce();
  expect(button().text()).toBe('Новая версия 0.8.7');
  expect(useLogStore().text).toContain('Доступно обновление: 0.8.7');
  wrapper.unmount();
  await vi.advanceTimersByTimeAsync(1800000);
  expect(updater.check).toHaveBeenCalledOnce();
});

test('a manual check offers the update; the dialog opens from the status bar and installs it', async () => {
  const updater = fakeUpdater([{ version: '0.8.7' }]);
  const { wrapper, button } = await console_(updater);
  expect(button().text()).toBe('Проверить обновление');
  await button().trigger('click');
  await flushPromises();
  expect(wrapper.get('[data-testid="update-notice"]').text()).toBe('Доступна версия 0.8.7');
  await button().trigger('click');
  await flushPromises();
  expect(button().classes()).toContain('on');
  document.querySelector<HTMLElement>('[data-testid="update-start"]')!.click();
  await flushPromises();
  expect(updater.downloadAndInstall).toHaveBeenCalledWith('0.8.7', expect.any(Function));
  expect(updater.restart).toHaveBeenCalledOnce();
  expect(document.querySelector('[data-testid="update-dialog"]')!.textContent).toContain(
    'Готово — программа перезапускается с новой версией…',
  );
  wrapper.unmount();
});

test('a manual check that finds nothing says so', async () => {
  const { wrapper, button } = await console_(fakeUpdater([null]));
  await button().trigger('click');
  await flushPromises();
  expect(wrapper.get('[data-testid="update-notice"]').text()).toBe('У вас последняя версия');
  expect(document.querySelector('[data-testid="update-dialog"]')).toBeNull();
  wrapper.unmount();
});
