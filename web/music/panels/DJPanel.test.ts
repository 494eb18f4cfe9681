// @vitest-environment happy-dom
import { flushPromises, mount } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { reactive } from 'vue';
import { ASK_CONFIRM_KEY } from '../../core/console-keys';
import { makeEngine, tracks } from '../engine/testing/engine-harness';
import { useMusicEnvStore } from '../store/music-env';
import { fakeMusicEnv } from '../store/testing/fake-music-env';
import DJPanel from './DJPanel.vue';

beforeEach(() => {
  setActivePinia(createPinia());
  useMusicEnvStore().set(fakeMusicEnv().env);
});
let mounted: { unmount(): void } | null = null;
afterEach(() => {
  mounted?.unmount();
  mounted = null;
});

async function panel(count: number) {
  const { engine } = makeEngine({ reactive: (state) => reactive(state) });
  const wrapper = mount(DJPanel, {
    props: { engine, tracks: tracks(count) },
    attachTo: document.body,
    global: { provide: { [ASK_CONFIRM_KEY as symbol]: async () => false } },
  });
  mounted = wrapper;
  await flushPromises();
  return { engine, wrapper };
}

describe('the DJ panel on screen', () => {
  test('an empty library invites to add tracks and shows no count', async () => {
    const { wrapper } = await panel(0);
    expect(wrapper.get('[data-testid="dj-empty"]').text()).toContain('Фонотека пуста — добавьте музыкальные файлы');
    await wrapper.get('[data-testid="dj-empty"] button').trigger('click');
    expect(wrapper.emitted('add-tracks')).toHaveLength(1);
    expect(wrapper.find('[data-testid="dj-count"]').exists()).toBe(false);
    expect(wrapper.get('[data-testid="dj-title"]').text()).toBe('Тишина');
  });

  test('the footer counts the visible tracks and a search that finds nothing says so', async () => {
    const { wrapper } = await panel(22);
    expect(wrapper.get('[data-testid="dj-count"]').text()).toBe('22 трека');
    await wrapper.get('[data-testid="dj-search"]').setValue('Трек 1');
    expect(wrapper.get('[data-testid="dj-count"]').text()).toBe('11 треков');
    await wrapper.get('[data-testid="dj-search"]').setValue('нет такого');
    expect(wrapper.get('[data-testid="dj-empty"]').text()).toContain('Ничего не найдено');
  });

  test('the track menu without playlists points to the rail, and the recent view offers no removal', async () => {
    const { wrapper, engine } = await panel(2);
    await wrapper.get('[data-testid="dj-row-more"]').trigger('click');
    const menu = document.querySelector('[data-testid="dj-menu"]')!;
    expect(menu.textContent).toContain('Создайте плейлист слева');
    expect(menu.textContent).toContain('Удалить из фонотеки');
    await engine.playTracks(tracks(2), 't2');
    await wrapper.get('[data-testid="dj-nav-recent"]').trigger('click');
    expect(document.querySelector('[data-testid="dj-menu"]')).toBeNull();
    expect(wrapper.findAll('[data-testid="dj-row"] [title="Удалить из фонотеки"]')).toHaveLength(0);
    await wrapper.get('[data-testid="dj-row-more"]').trigger('click');
    expect(document.querySelector('[data-testid="dj-menu"]')!.textContent).not.toContain('Удалить');
  });

  test('Escape closes the open pop-ups', async () => {
    const { wrapper } = await panel(1);
    await wrapper.get('[title="Эквалайзер"]').trigger('click');
    await wrapper.get('[title="Скорость воспроизведения"]').trigger('click');
    expect(wrapper.find('[data-testid="dj-eq"]').exists() && wrapper.find('[data-testid="dj-rate"]').exists()).toBe(
      true,
    );
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    await flushPromises();
    expect(wrapper.find('[data-testid="dj-eq"]').exists() || wrapper.find('[data-testid="dj-rate"]').exists()).toBe(
      false,
    );
  });
});
