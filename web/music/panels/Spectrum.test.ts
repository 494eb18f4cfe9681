// @vitest-environment happy-dom
import { mount } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { afterEach, describe, expect, test, vi } from 'vitest';
import { reactive } from 'vue';
import { makeEngine } from '../engine/testing/engine-harness';
import { useMusicEnvStore } from '../store/music-env';
import { fakeMusicEnv } from '../store/testing/fake-music-env';
import Spectrum from './Spectrum.vue';

afterEach(() => vi.restoreAllMocks());

function setUp(active: boolean) {
  setActivePinia(createPinia());
  const music = fakeMusicEnv();
  useMusicEnvStore().set(music.env);
  let drawings = 0;
  const ctx = new Proxy(
    {},
    {
      get: (_, name) =>
        name === 'clearRect'
          ? () => (drawings += 1)
          : name === 'createLinearGradient'
            ? () => ({ addColorStop() {} })
            : () => {},
      set: () => true,
    },
  );
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(() => ctx as never);
  const { engine } = makeEngine({ reactive: (state) => reactive(state) });
  const wrapper = mount(Spectrum, { props: { engine, active } });
  return { page: music.page, wrapper, drawings: () => drawings };
}

const frames = (page: { frame(ms: number): void }, count: number, ms: number) => {
  for (let i = 0; i < count; i += 1) page.frame(ms);
};

describe('the spectrum canvas', () => {
  test('draws every frame while active, and at most every 33 ms while idle', () => {
    const live = setUp(true);
    frames(live.page, 10, 16);
    expect(live.drawings()).toBe(10);
    live.wrapper.unmount();
    const idle = setUp(false);
    frames(idle.page, 10, 16);
    expect(idle.drawings()).toBe(4);
    idle.wrapper.unmount();
  });

  test('draws nothing while the page is hidden, and stops its frames when unmounted', () => {
    const { page, wrapper, drawings } = setUp(true);
    page.setHidden(true);
    frames(page, 5, 16);
    expect(drawings()).toBe(0);
    wrapper.unmount();
    expect(page.pendingFrames).toBe(0);
  });
});
