// @vitest-environment happy-dom
import { mount } from '@vue/test-utils';
import { afterEach, describe, expect, test } from 'vitest';
import { nextTick } from 'vue';
import { CONFIRM_SLOT_KEY, createConfirmSlot } from './confirm-slot';
import ConfirmDialog from './ConfirmDialog.vue';

const confirmSlot = createConfirmSlot();
const press = (key: string) => window.dispatchEvent(new KeyboardEvent('keydown', { key, cancelable: true }));

afterEach(() => {
  confirmSlot.pending.value?.answer(false);
  document.body.innerHTML = '';
});

describe('askConfirm', () => {
  test('a new question answers the open one with no and takes its place', async () => {
    const { askConfirm, pending } = createConfirmSlot();
    const first = askConfirm('Удалить?');
    const second = askConfirm('Заменить?', { okLabel: 'Заменить', danger: true });
    expect(await first).toBe(false);
    expect(pending.value).toMatchObject({
      message: 'Заменить?',
      okLabel: 'Заменить',
      cancelLabel: 'Отмена',
      danger: true,
    });
    pending.value!.answer(true);
    expect(pending.value).toBeNull();
    expect(await second).toBe(true);
  });

  test('a question taken back is answered no and leaves the slot; one taken back before it is asked never shows', async () => {
    const { askConfirm, pending } = createConfirmSlot();
    const withdraw = new AbortController();
    const open = askConfirm('Перезагрузить?', { withdraw: withdraw.signal });
    withdraw.abort();
    expect(await open).toBe(false);
    expect(pending.value).toBeNull();
    expect(await askConfirm('Ещё раз?', { withdraw: withdraw.signal })).toBe(false);
    expect(pending.value).toBeNull();
  });

  test('fills in the default labels', () => {
    const { askConfirm, pending } = createConfirmSlot();
    void askConfirm('?');
    expect(pending.value).toMatchObject({ okLabel: 'Продолжить', cancelLabel: 'Отмена', danger: false });
  });
});

describe('the dialog', () => {
  async function shown(message: string) {
    const wrapper = mount(ConfirmDialog, {
      attachTo: document.body,
      global: { provide: { [CONFIRM_SLOT_KEY as symbol]: confirmSlot } },
    });
    const answer = confirmSlot.askConfirm(message);
    await nextTick();
    await nextTick();
    return { wrapper, answer };
  }

  test.each([
    ['Enter confirms even with the focus on cancel', () => press('Enter'), true],
    ['Escape cancels', () => press('Escape'), false],
    ['a click on the backdrop cancels', () => document.querySelector<HTMLElement>('.confirm')!.click(), false],
    [
      'a click on the card does nothing, the confirm button confirms',
      () => {
        document.querySelector<HTMLElement>('.confirm__card')!.click();
        document.querySelector<HTMLElement>('.ctrl.primary')!.click();
      },
      true,
    ],
  ])('%s', async (_name, act, expected) => {
    const { answer, wrapper } = await shown('Продолжить?');
    expect(document.activeElement?.textContent?.trim()).toBe('Отмена');
    act();
    expect(await answer).toBe(expected);
    await nextTick();
    expect(document.querySelector('.confirm')).toBeNull();
    wrapper.unmount();
  });

  test('keeps the line breaks of a message and stops listening once answered or unmounted', async () => {
    const { answer, wrapper } = await shown('Первая строка\nВторая');
    expect(document.querySelector('.confirm__message')!.textContent).toBe('Первая строка\nВторая');
    press('Escape');
    await answer;
    const later = confirmSlot.askConfirm('Ещё?');
    wrapper.unmount();
    const event = new KeyboardEvent('keydown', { key: 'Enter', cancelable: true });
    window.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(false);
    confirmSlot.pending.value!.answer(false);
    expect(await later).toBe(false);
  });
});
