// @vitest-environment happy-dom
import { flushPromises, mount } from '@vue/test-utils';
import { afterEach, describe, expect, test } from 'vitest';
import { MIXER_KEY } from '../engine/mixer';
import { useLayoutStore } from '../../operator/stores/layout';
import { fakeConsole } from '../../operator/testing/fake-console';
import { useMusicEnvStore } from '../store/music-env';
import { usePlayerStore } from '../store/player';
import { fakeMusicEnv } from '../store/testing/fake-music-env';
import PlayerDock from './PlayerDock.vue';

let unmount = () => {};
afterEach(() => unmount());

async function dock() {
  const fake = fakeConsole();
  const music = fakeMusicEnv();
  useMusicEnvStore().set(music.env);
  const wrapper = mount(PlayerDock, { global: { plugins: [fake.pinia] }, attachTo: document.body });
  unmount = () => {
    wrapper.unmount();
    usePlayerStore().disposeMusicEngine();
  };
  await flushPromises();
  return { wrapper, music, player: usePlayerStore() };
}

const popup = () => document.querySelector('[data-testid="mixer-popup"]');

describe('the player dock', () => {
  test('the bar opens the DJ panel and flips the mixer pop-up, whose meters run only while it shows', async () => {
    const { wrapper, music } = await dock();
    await wrapper.get('[data-testid="player-bar-open"]').trigger('click');
    await flushPromises();
    expect(useLayoutStore().activePanel).toBe('player');
    // The bar's waveform may hold a frame of its own.
    const others = music.page.pendingFrames;
    await wrapper.get('[data-testid="player-bar-mixer"]').trigger('click');
    expect(popup()).not.toBeNull();
    expect(music.page.pendingFrames).toBe(others + 1);
    (document.querySelector('.mixer__close') as HTMLElement).click();
    await flushPromises();
    expect(popup()).toBeNull();
    expect(music.page.pendingFrames).toBe(others);
  });

  test('a fader dragged in the pop-up reaches the mixer once a frame and its last value is stored when let go', async () => {
    const { wrapper, music, player } = await dock();
    await wrapper.get('[data-testid="player-bar-mixer"]').trigger('click');
    const fader = document.querySelector('[data-testid="fader-music"]') as HTMLElement;
    // A track 200 px tall: each 2 px is one percent, 100 % at its top.
    fader.getBoundingClientRect = () => ({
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
    fader.setPointerCapture = () => {};
    const pointer = (type: string, percent: number) =>
      fader.dispatchEvent(
        new PointerEvent(type, { clientY: 300 - percent * 2, button: 0, pointerId: 1, bubbles: true }),
      );
    pointer('pointerdown', 70);
    pointer('pointermove', 60);
    pointer('pointermove', 50);
    expect(player.mixer.mixChannels.music.volume).toBe(0.8);
    music.page.frame(16);
    expect(player.mixer.mixChannels.music.volume).toBe(0.5);
    pointer('pointermove', 35);
    pointer('pointerup', 35);
    expect(player.engine.volume).toBeCloseTo(0.35);
    expect((music.storage.json(MIXER_KEY) as { channels: { music: { volume: number } } }).channels.music.volume).toBe(
      0.35,
    );
  });

  test('the solo and mute buttons of a strip reach the mixer', async () => {
    const { wrapper, player } = await dock();
    await wrapper.get('[data-testid="player-bar-mixer"]').trigger('click');
    const strip = document.querySelector('[data-testid="strip-browser"]')!;
    (strip.querySelector('[title="Слушать только этот канал (solo)"]') as HTMLElement).click();
    await flushPromises();
    expect(player.mixer.mixChannels.browser.solo).toBe(true);
    expect(player.engine.muted).toBe(true);
    expect(strip.classList.contains('marked')).toBe(true);
    expect(strip.querySelector('[title="Снять solo"]')).not.toBeNull();
  });
});
