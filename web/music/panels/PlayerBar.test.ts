// @vitest-environment happy-dom
import { flushPromises, mount } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { beforeEach, describe, expect, test } from 'vitest';
import { reactive } from 'vue';
import { defaultMixerState } from '../engine/mixer';
import { makeEngine, track } from '../engine/testing/engine-harness';
import { useMusicEnvStore } from '../store/music-env';
import { fakeMusicEnv } from '../store/testing/fake-music-env';
import CoverArt from './CoverArt.vue';
import PlayerBar from './PlayerBar.vue';

beforeEach(() => {
  setActivePinia(createPinia());
  useMusicEnvStore().set(fakeMusicEnv().env);
});

function bar(props: { track?: ReturnType<typeof track> | null; music?: { volume: number; muted: boolean } } = {}) {
  const { engine } = makeEngine({ reactive: (state) => reactive(state) });
  const mix = defaultMixerState();
  Object.assign(mix.channels.music, props.music ?? {});
  return mount(PlayerBar, {
    props: {
      track: props.track ?? null,
      music: engine,
      duration: 0,
      mixChannels: mix.channels,
      mixMaster: mix.master,
      mixerOpen: false,
    },
  });
}

describe('the player bar', () => {
  test('without a track it invites to the DJ panel', () => {
    const wrapper = bar();
    const open = wrapper.get('[data-testid="player-bar-open"]');
    expect(open.attributes('title')).toBe('Открыть DJ и добавить музыку');
    expect(open.text()).toContain('Нет трека');
    expect(open.text()).toContain('Добавьте музыку в DJ');
    expect(wrapper.find('[data-testid="cover-note"]').exists()).toBe(true);
    expect(wrapper.findAll('.bar__time').map((time) => time.text())).toEqual(['0:00', '0:00']);
    expect(wrapper.classes()).toContain('no-track');
  });

  test('a track without artist, and the volume tooltip, range and icon of a muted music channel', () => {
    const wrapper = bar({ track: track(1, { title: 'Вальс' }), music: { volume: 0.8, muted: true } });
    expect(wrapper.get('[data-testid="player-bar-open"]').text()).toContain('Без исполнителя');
    expect(wrapper.get('.bar__volume').attributes('title')).toBe('Громкость музыки 0%');
    expect((wrapper.get('input[type="range"]').element as HTMLInputElement).value).toBe('0');
    expect(wrapper.get('[data-testid="player-bar-mixer"]').attributes('title')).toBe(
      'Микшер: Программа 100% · Музыка 80% · Браузер 100% · Мастер 100%',
    );
  });

  test('its controls ask the page for the DJ panel, the music volume, the mute and the mixer', async () => {
    const wrapper = bar({ track: track(1) });
    await wrapper.get('[data-testid="player-bar-open"]').trigger('click');
    await wrapper.get('input[type="range"]').setValue('35');
    await wrapper.get('[data-testid="player-bar-mute"]').trigger('click');
    await wrapper.get('[data-testid="player-bar-mixer"]').trigger('click');
    expect(Object.keys(wrapper.emitted())).toEqual(
      expect.arrayContaining(['open-dj', 'set-music-volume', 'toggle-music-mute', 'toggle-mixer']),
    );
    expect(wrapper.emitted('set-music-volume')).toEqual([[0.35]]);
  });
});

describe('the cover', () => {
  test.each([
    ['media://cover-t1', 'blob:media://cover-t1', false],
    ['media://gone-cover', null, true],
    [null, null, true],
  ])('%s shows %s', async (path, src, note) => {
    const wrapper = mount(CoverArt, { props: { path } });
    await flushPromises();
    expect(wrapper.find('img').exists() ? wrapper.get('img').attributes('src') : null).toBe(src);
    expect(wrapper.find('[data-testid="cover-note"]').exists()).toBe(note);
  });

  test('an image that fails to load falls back to the note', async () => {
    const wrapper = mount(CoverArt, { props: { path: 'media://cover-t2', playing: true } });
    await flushPromises();
    expect(wrapper.classes()).toContain('playing');
    await wrapper.get('img').trigger('error');
    expect(wrapper.find('[data-testid="cover-note"]').exists()).toBe(true);
  });
});
