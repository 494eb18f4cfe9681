// @vitest-environment happy-dom
import { mount } from '@vue/test-utils';
import { afterEach, expect, test } from 'vitest';
import { initialUpdaterState } from '../../updates/updater-engine';
import UpdateDialog from './UpdateDialog.vue';

afterEach(() => {
  document.body.innerHTML = '';
});

function dialog(patch = {}) {
  const updater = {
    ...initialUpdaterState(),
    available: {
      version: '0.8.8',
      currentVersion: '0.8.6',
      notes: '',
      releases: [
        { version: '0.8.8', notes: ['Быстрее', 'Тише'] },
        { version: '0.8.7', notes: ['Раньше'] },
      ],
    },
    ...patch,
  };
  const wrapper = mount(UpdateDialog, { props: { updater }, attachTo: document.body });
  const root = document.querySelector<HTMLElement>('[data-testid="update-dialog"]')!;
  const button = (label: string) => [...root.querySelectorAll('button')].find((b) => b.textContent!.trim() === label)!;
  return { wrapper, root, button };
}

test('shows the head, the note and the releases with their bullets', () => {
  const { root } = dialog();
  const text = root.textContent!.replace(/\s+/g, ' ');
  expect(text).toContain('Новая версия Tarvelo');
  expect(text).toContain('Установлена v0.8.6 · доступна v0.8.8');
  expect(root.querySelector('b')!.textContent).toBe('v0.8.8');
  expect(text).toContain(
    'Обновление скачается и установится само, после чего программа перезапустится. Заходить на сайт и скачивать вручную не нужно.',
  );
  expect([...root.querySelectorAll('h3')].map((h) => h.textContent)).toEqual(['v0.8.8новая', 'v0.8.7']);
  expect([...root.querySelectorAll('li')].map((li) => li.textContent)).toEqual(['Быстрее', 'Тише', 'Раньше']);
  expect(root.querySelector('[data-testid="update-progress"]')).toBeNull();
});

test('its buttons and the backdrop send their events; a click inside does not close', () => {
  const { wrapper, root, button } = dialog();
  button('Проверить снова').click();
  button('Позже').click();
  button('Обновить до v0.8.8').click();
  root.querySelector<HTMLElement>('[title="Закрыть"]')!.click();
  root.querySelector<HTMLElement>('.update-dialog__note')!.click();
  root.click();
  expect(Object.fromEntries(Object.entries(wrapper.emitted()).map(([k, v]) => [k, v.length]))).toMatchObject({
    check: 1,
    close: 3,
    start: 1,
  });
});

test('a download shows its progress and bar', () => {
  const { root, button } = dialog({ phase: 'downloading', percent: 50, downloaded: 1048576, total: 2097152 });
  expect(root.querySelector('[data-testid="update-progress"]')!.textContent).toContain(
    'Скачивание обновления…50% · 1.0 МБ из 2.0 МБ',
  );
  expect(root.querySelector<HTMLElement>('.update-dialog__bar div')!.style.width).toBe('50%');
  expect(button('Скачивается…').disabled).toBe(true);
  expect(button('Свернуть').disabled).toBe(false);
});

test.each([
  [{ phase: 'ready', percent: 100 }, 'Готово — программа перезапускается с новой версией…'],
  [
    { phase: 'error', error: 'Подпись обновления не совпадает с файлом' },
    'Не удалось обновить: Подпись обновления не совпадает с файлом. Попробуйте ещё раз.',
  ],
])('%j says %j', (patch, text) => {
  expect(dialog(patch).root.textContent).toContain(text);
});
