// @vitest-environment happy-dom
import { mount } from '@vue/test-utils';
import { afterEach, describe, expect, test } from 'vitest';
import { nextTick, reactive, ref } from 'vue';
import type { EmergencySplashConfig } from '../../../core/bridge/payloads';
import { defaultEmergencySplash } from '../../../stage/emergency-config';
import EmergencySplashPopup from './EmergencySplashPopup.vue';

const mediaItems = [
  { id: 'img1', title: 'Зал', kind: 'image', path: 'media://img1' },
  { id: 'vid1', title: 'Фон', kind: 'video', path: 'media://vid1' },
  { id: 'aud1', title: 'Песня', kind: 'audio', path: 'media://aud1' },
];

function popup() {
  const open = ref(true);
  const cfg = reactive<EmergencySplashConfig>(defaultEmergencySplash());
  const wrapper = mount(EmergencySplashPopup, {
    props: { open: open.value, 'onUpdate:open': (value: boolean) => (open.value = value), cfg, mediaItems },
    attachTo: document.body,
  });
  const find = (id: string) => document.querySelector<HTMLElement>(`[data-testid="${id}"]`);
  const choices = () =>
    [...document.querySelectorAll('[data-testid="splash-media"] option')].map((option) => option.textContent);
  return { open, cfg, wrapper, find, choices };
}

afterEach(() => {
  document.body.innerHTML = '';
});

describe('the emergency splash settings dialog', () => {
  test.each([
    ['splash-kind-text', '', null],
    ['splash-kind-image', 'image', ['— без изображения (текст) —', 'Зал']],
    ['splash-kind-video', 'video', ['— без видео (текст) —', 'Фон']],
  ])('%s offers the library items of its kind', async (button, kind, offered) => {
    const { cfg, find, choices } = popup();
    find(button)!.click();
    await nextTick();
    expect(cfg.kind).toBe(kind);
    expect(find('splash-media') ? choices() : null).toEqual(offered);
  });

  test.each<[string, string, string, string[], string]>([
    ['a video, then "Картинка"', 'video', 'vid1', ['image'], ''],
    ['an image, then "Видео"', 'image', 'img1', ['video'], ''],
    ['a video, then "Текст" and "Видео" again', 'video', 'vid1', ['text', 'video'], 'vid1'],
    ['an image, then "Картинка" again', 'image', 'img1', ['image'], 'img1'],
  ])('choosing %s keeps only a medium of the chosen kind', async (_name, kind, medium, then, kept) => {
    const { cfg, find } = popup();
    const choose = async (button: string) => {
      find(`splash-kind-${button}`)!.click();
      await nextTick();
    };
    await choose(kind);
    const select = find('splash-media') as HTMLSelectElement;
    select.value = medium;
    select.dispatchEvent(new Event('change'));
    expect(cfg.mediaId).toBe(medium);
    for (const button of then) await choose(button);
    expect(cfg.mediaId).toBe(kept);
  });

  test('the buttons ask to show and to save; the backdrop closes it', async () => {
    const { wrapper, find, open } = popup();
    find('splash-show')!.click();
    find('splash-save')!.click();
    expect(Object.keys(wrapper.emitted())).toEqual(expect.arrayContaining(['show', 'save']));
    find('emergency-popup')!.click();
    expect(open.value).toBe(false);
  });
});
