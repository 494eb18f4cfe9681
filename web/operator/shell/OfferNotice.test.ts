// @vitest-environment happy-dom
import { flushPromises, mount } from '@vue/test-utils';
import { afterEach, describe, expect, test } from 'vitest';
import { defineComponent, h } from 'vue';
import { offerNotice, offerSlot } from './offer-notice';
import OfferNotice from './OfferNotice.vue';

afterEach(() => {
  offerSlot.pending.value?.answer(false);
  document.body.innerHTML = '';
});

/** The notice beside a block row the operator double-clicks while the offer stands. */
function consoleWithNotice() {
  const shows: string[] = [];
  const page = defineComponent(() => () => [
    h('button', { 'data-testid': 'block-row', onDblclick: () => shows.push('go') }, 'Блок'),
    h(OfferNotice),
  ]);
  mount(page, { attachTo: document.body });
  return { shows, get: (css: string) => document.body.querySelector(css) as HTMLElement | null };
}

describe('the offer notice', () => {
  test.each([
    ['the offer', 'offer-ok', true],
    ['the refusal', 'offer-cancel', false],
  ])('shows the words and both choices, and %s answers it', async (_name, button, answer) => {
    const { get } = consoleWithNotice();
    const answered = offerNotice('Сцена рисует всего 2 кадра в секунду.', {
      okLabel: 'Включить «Экономный»',
      cancelLabel: 'Оставить как есть',
    });
    await flushPromises();
    expect(get('[data-testid="offer-notice"]')?.querySelector('p')?.textContent).toBe(
      'Сцена рисует всего 2 кадра в секунду.',
    );
    expect([get('[data-testid="offer-ok"]')?.textContent, get('[data-testid="offer-cancel"]')?.textContent]).toEqual([
      'Включить «Экономный»',
      'Оставить как есть',
    ]);
    get(`[data-testid="${button}"]`)!.click();
    await expect(answered).resolves.toBe(answer);
    await flushPromises();
    expect(get('[data-testid="offer-notice"]')).toBeNull();
  });

  test('holds nothing up: no backdrop, no modal mark, keys and double-clicks reach the console while it stands', async () => {
    const { get, shows } = consoleWithNotice();
    let settled = false;
    void offerNotice('Сцена рисует медленно.').then(() => (settled = true));
    await flushPromises();
    const notice = get('[data-testid="offer-notice"]')!;
    expect(notice.getAttribute('aria-modal')).toBeNull();
    expect(get('.console-backdrop')).toBeNull();
    get('[data-testid="block-row"]')!.dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    const escape = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
    window.dispatchEvent(escape);
    await flushPromises();
    expect(shows).toEqual(['go']);
    expect([escape.defaultPrevented, settled]).toEqual([false, false]);
    expect(get('[data-testid="offer-notice"]')).not.toBeNull();
  });
});
