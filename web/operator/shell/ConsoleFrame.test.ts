// @vitest-environment happy-dom
import { flushPromises, mount } from '@vue/test-utils';
import { afterEach, describe, expect, test } from 'vitest';
import { fakeConsole, type FakeConsoleOptions } from '../testing/fake-console';
import { useStageLinkStore } from '../stores/stage-link';
import ConsoleFrame from './ConsoleFrame.vue';

async function frame(options: FakeConsoleOptions = {}) {
  const fake = fakeConsole(options);
  const wrapper = mount(ConsoleFrame, { global: { plugins: [fake.pinia] }, attachTo: document.body });
  await flushPromises();
  const text = (id: string) => wrapper.get(`[data-testid="${id}"]`).text();
  return { ...fake, wrapper, text };
}

afterEach(() => {
  document.body.innerHTML = '';
});

describe('the console frame', () => {
  test('the root says it is not ready until start-up has ended', () => {
    const fake = fakeConsole({ onlineServiceBase: '' });
    const wrapper = mount(ConsoleFrame, { global: { plugins: [fake.pinia] }, attachTo: document.body });
    expect(wrapper.get('[data-testid="console"]').attributes('data-ready')).toBe('false');
    wrapper.unmount();
  });

  test('in local mode says so, and is ready with the demo show', async () => {
    const { wrapper, text } = await frame({ onlineServiceBase: '' });
    expect(text('status-server')).toBe('Локальный режим');
    expect(wrapper.get('[data-testid="console"]').attributes('data-ready')).toBe('true');
    expect(text('block-list')).toContain('Открывающая заставка');
    wrapper.unmount();
  });

  test('with a service address shows it active', async () => {
    const { wrapper, text } = await frame();
    expect(text('status-server')).toBe('Сервер: активен');
    wrapper.unmount();
  });

  test('an open stage window that stays silent is red in the status bar and named on the stage button', async () => {
    const { wrapper, text, host } = await frame({ isDesktop: true });
    expect(text('stage-button')).toBe('Открыть сцену');
    host.open = true;
    await useStageLinkStore().openStage();
    await flushPromises();
    expect(text('stage-button')).toBe('Сцена подключается…');
    expect(wrapper.get('[data-testid="status-stage"]').classes()).toContain('err');
    wrapper.unmount();
  });

  test('the navigation names the five panels and no store', async () => {
    const { wrapper } = await frame();
    const labels = wrapper
      .get('[data-testid="left-nav"]')
      .findAll('button')
      .map((button) => button.attributes('aria-label'));
    expect(labels).toEqual(['Шоу', 'Игры', 'DJ', 'Чаты', 'Браузер', 'Настройки', 'Вход']);
    wrapper.unmount();
  });

  test('the black-screen button turns into a disabled notice while the screen is black', async () => {
    const { wrapper, text } = await frame();
    await wrapper.get('[data-testid="black-screen"]').trigger('click');
    await flushPromises();
    expect(text('black-screen')).toBe('Сцена погашена');
    expect(wrapper.get('[data-testid="black-screen"]').attributes('disabled')).toBeDefined();
    expect(text('phase-badge')).toBe('ЭКРАН ВЫКЛ');
    expect(text('primary-action')).toBe('Включить сцену');
    wrapper.unmount();
  });
});
