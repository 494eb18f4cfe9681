// @vitest-environment happy-dom
import { flushPromises, mount } from '@vue/test-utils';
import { afterEach, describe, expect, test } from 'vitest';
import { ref } from 'vue';
import type { Block, Show } from '../../../core/show/model';
import { stageFeatureSeams } from '../../feature-seams';
import { useBuilderStore } from '../../stores/builder';
import { useEmergencyStore } from '../../stores/emergency';
import { useProgramStore } from '../../stores/program';
import { PROGRAM_KEY } from '../../stores/program-storage';
import { fakeConsole } from '../../testing/fake-console';
import SidebarShow from './SidebarShow.vue';

const blocks: Block[] = [
  { type: 'music', id: 'm1', title: 'Фон', mediaId: 'aud-bg' },
  { type: 'music', id: 'm2', title: 'Один раз', mediaId: 'aud-bg', loop: false },
  { type: 'video', id: 'v1', title: 'Клип', mediaId: 'vid-intro' },
  { type: 'video', id: 'v2', title: 'Клип по кругу', mediaId: 'vid-intro', loop: true },
];
const show: Show = { id: 'show-s', title: 'Вечер', version: 1, blocks };

async function sidebar() {
  const muted = ref(false);
  const fake = fakeConsole({
    storage: { [PROGRAM_KEY]: JSON.stringify(show) },
    seams: { ...stageFeatureSeams(), programSoundMuted: () => muted.value, toggleProgramSound: () => (muted.value = !muted.value) },
  });
  await useProgramStore().refreshOperatorData();
  const wrapper = mount(SidebarShow, { global: { plugins: [fake.pinia] } });
  await flushPromises();
  const button = (id: string) => wrapper.get(`[data-testid="${id}"]`);
  return { ...fake, wrapper, button, builder: useBuilderStore(), emergency: useEmergencyStore() };
}

afterEach(() => {
  document.body.innerHTML = '';
});

describe('the show sidebar', () => {
  test('marks exactly the blocks the stage repeats', async () => {
    const { wrapper } = await sidebar();
    const marked = wrapper.findAll('.sidebar-show__block').map((row) => row.find('[title="Автоповтор включён"]').exists());
    expect(marked).toEqual([true, false, false, true]);
  });

  test('the sound button follows the program channel', async () => {
    const { button } = await sidebar();
    expect(button('toggle-sound').attributes('title')).toBe('Выключить звук программы');
    await button('toggle-sound').trigger('click');
    expect(button('toggle-sound').attributes('title')).toBe('Включить звук программы');
    expect(button('toggle-sound').classes()).toContain('muted');
  });

  test('the emergency button shows the splash and, while it is on, offers the way back', async () => {
    const { button, bridge } = await sidebar();
    expect(button('toggle-emergency').text()).toBe('Заставка');
    await button('toggle-emergency').trigger('click');
    await flushPromises();
    expect(bridge.sent.at(-1)?.command).toBe('emergencySplash');
    expect(button('toggle-emergency').text()).toBe('Выключить');
    expect(button('toggle-emergency').attributes('title')).toBe('Выключить заставку и вернуть активный блок на сцену');
    expect(button('primary-action').text()).toBe('Вернуть показ');
  });

  test('the settings button opens and closes the dialog and is marked while it is open; the builder button opens the builder', async () => {
    const { button, emergency, builder } = await sidebar();
    await button('toggle-emergency-settings').trigger('click');
    expect(emergency.emergencySettingsOpen).toBe(true);
    expect(button('toggle-emergency-settings').classes()).toContain('on');
    await button('toggle-emergency-settings').trigger('click');
    expect(emergency.emergencySettingsOpen).toBe(false);
    await button('open-builder').trigger('click');
    expect(builder.builderOpen).toBe(true);
  });
});
