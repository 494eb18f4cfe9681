// @vitest-environment happy-dom
import { flushPromises, mount } from '@vue/test-utils';
import { afterEach, describe, expect, test } from 'vitest';
import type { Block, Show } from '../../../core/show/model';
import { stageFeatureSteps } from '../../features';
import { useBuilderStore } from '../../stores/builder';
import { useEmergencyStore } from '../../stores/emergency';
import { useProgramStore } from '../../stores/program';
import { PROGRAM_KEY } from '../../stores/program-storage';
import { POSITION_HELD_TITLE, useStagePositionStore } from '../../stores/stage-position';
import { fakeConsole } from '../../testing/fake-console';
import { musicSteps } from '../../music-link';
import { usePlayerStore } from '../../../music/store/player';
import type { Mixer } from '../../../music/engine/mixer';
import SidebarShow from './SidebarShow.vue';

const SOUND_TITLES = {
  on: 'Выключить звук программы',
  muted: 'Включить звук программы',
  soloed: 'Программу не слышно: включено solo другого канала в микшере',
} as const;

const blocks: Block[] = [
  { type: 'music', id: 'm1', title: 'Фон', mediaId: 'aud-bg' },
  { type: 'music', id: 'm2', title: 'Один раз', mediaId: 'aud-bg', loop: false },
  { type: 'video', id: 'v1', title: 'Клип', mediaId: 'vid-intro' },
  { type: 'video', id: 'v2', title: 'Клип по кругу', mediaId: 'vid-intro', loop: true },
];
const show: Show = { id: 'show-s', title: 'Вечер', version: 1, blocks };

async function sidebar(options: { recoveredFrom?: string } = {}) {
  const fake = fakeConsole({
    ...options,
    storage: { [PROGRAM_KEY]: JSON.stringify(show) },
    steps: stageFeatureSteps(),
  });
  // The console's own mixer behind the sound button, as the page wires it.
  const player = usePlayerStore();
  Object.assign(fake.steps, musicSteps(player));
  disposeLast = () => player.disposeMusicEngine();
  await useProgramStore().refreshOperatorData();
  const wrapper = mount(SidebarShow, { global: { plugins: [fake.pinia] } });
  await flushPromises();
  const button = (id: string) => wrapper.get(`[data-testid="${id}"]`);
  return { ...fake, wrapper, button, mixer: player.mixer, builder: useBuilderStore(), emergency: useEmergencyStore() };
}

let disposeLast: (() => void) | null = null;
afterEach(() => {
  disposeLast?.();
  disposeLast = null;
  document.body.innerHTML = '';
});

describe('the show sidebar', () => {
  test('marks exactly the blocks the stage repeats', async () => {
    const { wrapper } = await sidebar();
    const marked = wrapper
      .findAll('.sidebar-show__block')
      .map((row) => row.find('[title="Автоповтор включён"]').exists());
    expect(marked).toEqual([true, false, false, true]);
  });

  test.each([
    { mix: 'as it starts', set: () => {}, shown: 'on' },
    { mix: 'with the master muted', set: (m: Mixer) => m.toggleMasterMute(), shown: 'on' },
    { mix: 'with the master at 0', set: (m: Mixer) => m.setMasterVolume(0), shown: 'on' },
    { mix: 'with the program at 0', set: (m: Mixer) => m.setChannelVolume('program', 0), shown: 'on' },
    { mix: 'with the program muted in the mixer', set: (m: Mixer) => m.toggleChannelMute('program'), shown: 'muted' },
    { mix: 'with the music soloed', set: (m: Mixer) => m.toggleChannelSolo('music'), shown: 'soloed' },
    {
      mix: 'with the music and the program soloed',
      set: (m: Mixer) => (m.toggleChannelSolo('music'), m.toggleChannelSolo('program')),
      shown: 'on',
    },
  ] as const)('the sound button $mix shows the program channel $shown', async ({ set, shown }) => {
    const { button, mixer } = await sidebar();
    set(mixer);
    await flushPromises();
    const sound = button('toggle-sound');
    expect(sound.attributes('title')).toBe(SOUND_TITLES[shown]);
    expect(sound.classes().includes('muted')).toBe(shown !== 'on');
  });

  test("the sound button toggles the program channel's own mute and nothing else", async () => {
    const { button, mixer } = await sidebar();
    mixer.toggleMasterMute();
    mixer.toggleChannelSolo('browser');
    const before = JSON.stringify({
      master: mixer.mixMaster,
      music: mixer.mixChannels.music,
      browser: mixer.mixChannels.browser,
    });
    await button('toggle-sound').trigger('click');
    expect(mixer.mixChannels.program.muted).toBe(true);
    expect(button('toggle-sound').attributes('title')).toBe(SOUND_TITLES.muted);
    await button('toggle-sound').trigger('click');
    expect(mixer.mixChannels.program).toEqual({ volume: 1, muted: false, solo: false });
    expect(
      JSON.stringify({ master: mixer.mixMaster, music: mixer.mixChannels.music, browser: mixer.mixChannels.browser }),
    ).toBe(before);
    // Once the master is back, the program sounds again.
    mixer.toggleMasterMute();
    mixer.toggleChannelSolo('browser');
    expect(mixer.channelGain('program')).toBe(1);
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

  test('while the console learns what the stage shows, the controls that move the show wait and say why', async () => {
    const { button, wrapper } = await sidebar({ recoveredFrom: 'crashed' });
    const moving = ['primary-action', 'step-back', 'step-next', 'step-repeat'];
    const looks = () =>
      moving.map((id) => [id, button(id).attributes('disabled') !== undefined, button(id).attributes('title')]);
    expect(looks()).toEqual(moving.map((id) => [id, true, POSITION_HELD_TITLE]));
    expect(button('primary-hint').text()).toBe(POSITION_HELD_TITLE);
    // Putting the stage out of sight never waits.
    expect(button('toggle-emergency').attributes('disabled')).toBeUndefined();
    useStagePositionStore().forgo();
    await wrapper.vm.$nextTick();
    expect(looks()).toEqual([
      ['primary-action', false, 'Начать показ с первого блока программы.'],
      ['step-back', false, 'Предыдущий блок'],
      ['step-next', false, 'Следующий блок'],
      ['step-repeat', false, 'Повтор блока'],
    ]);
    expect(button('primary-hint').text()).toBe('Начать показ с первого блока программы.');
  });
});
