// @vitest-environment happy-dom
import { flushPromises, mount } from '@vue/test-utils';
import { createPinia } from 'pinia';
import { afterEach, describe, expect, test } from 'vitest';
import { inTimeZone } from '../export/time-zone.test-support';
import { CHAT_PANEL_DEPS_KEY } from './chat-panel-deps';
import ChatPanel from './ChatPanel.vue';
import { fakePanelDeps, message, person, session, type FakePanelOptions } from './testing/fake-chat-panel';

async function panel(options: FakePanelOptions = {}) {
  const fake = fakePanelDeps(options);
  const wrapper = mount(ChatPanel, {
    global: { plugins: [createPinia()], provide: { [CHAT_PANEL_DEPS_KEY as symbol]: fake.deps } },
    attachTo: document.body,
  });
  await flushPromises();
  const button = (label: string) =>
    wrapper.findAll('button').find((b) => b.text() === label || b.text().startsWith(label));
  const select = async (title: string) => {
    await wrapper
      .get('[data-testid="chat-list"]')
      .findAll('button')
      .find((b) => b.text().includes(title))!
      .trigger('click');
    await flushPromises();
  };
  return { ...fake, wrapper, button, select };
}

inTimeZone('UTC');

afterEach(() => {
  document.body.innerHTML = '';
});

describe('gates', () => {
  test('local mode names the setting that holds the service address', async () => {
    const { wrapper } = await panel({ baseUrl: '' });
    expect(wrapper.get('[data-testid="chat-offline"]').text()).toBe(
      '🔌Чаты — онлайн-функцияВ локальном режиме чаты недоступны. Подключите сервер Tarvelo (адрес API задаётся переменной TARVELO_SERVICE_ORIGIN).',
    );
    expect(wrapper.find('code').text()).toBe('TARVELO_SERVICE_ORIGIN');
  });

  test('without a token the account gate shows', async () => {
    const { wrapper } = await panel({ token: null });
    expect(wrapper.get('[data-testid="chat-account"]').text()).toContain('Войдите в аккаунт');
  });

  test('logged in without a selection: the empty list and the hint to choose a chat', async () => {
    const { wrapper } = await panel();
    expect(wrapper.get('[data-testid="chat-list"]').text()).toBe('Чатов пока нет. Нажмите «+», чтобы создать первый.');
    expect(wrapper.text()).toContain('Выберите чат слева — здесь появятся эфир, оформление и экспорт.');
    expect(wrapper.get('[data-testid="chat-title"]').text()).toBe('Чат');
  });
});

describe('the chat list', () => {
  test('three chats have no search field; a fourth brings it, and a search that finds nothing says so', async () => {
    const three = await panel({ chats: [session(1), session(2), session(3)] });
    expect(three.wrapper.find('input[type="search"]').exists()).toBe(false);
    three.wrapper.unmount();
    const four = await panel({ chats: [session(1), session(2), session(3), session(4)] });
    await four.wrapper.get('input[type="search"]').setValue('zzz');
    expect(four.wrapper.get('[data-testid="chat-list"]').text()).toBe('Ничего не нашлось. Измените запрос.');
  });

  test('a row shows status, code and the total; the selected one its pending count', async () => {
    const { wrapper, select } = await panel({
      chats: [session(1, { status: 'paused', messagesCount: 7 })],
      data: { 1: { messages: [message(1), message(2)] } },
    });
    const row = () => wrapper.get('[data-testid="chat-list"] button');
    expect(row().text()).toBe('ЧЧат 1Пауза · c17');
    await select('Чат 1');
    expect(row().text()).toBe('ЧЧат 1Пауза · c12');
  });
});

describe('the live tab', () => {
  test('a draft chat: «Запустить» and no pause; «Лента» and «QR» disabled with the finished titles; the preview says «В эфире»', async () => {
    const { wrapper, button, select } = await panel({ chats: [session(1, { status: 'draft' })] });
    await select('Чат 1');
    expect(button('Запустить')!.attributes('disabled')).toBeUndefined();
    expect(button('Пауза')).toBeUndefined();
    expect(button('Лента')!.attributes()).toMatchObject({
      disabled: '',
      title: 'Чат завершён — экран показывает закрытие',
    });
    expect(button('QR')!.attributes()).toMatchObject({ disabled: '', title: 'Чат завершён — QR уже был на экране' });
    expect(wrapper.get('.preview__status').text()).toBe('В эфире');
  });

  test('an archived chat cannot be started', async () => {
    const { button, select } = await panel({ chats: [session(1, { status: 'archived' })] });
    await select('Чат 1');
    expect(button('Запустить')!.attributes('disabled')).toBe('');
  });

  test('with moderation off and nothing pending, the pending filter says where the messages went', async () => {
    const { wrapper, select } = await panel({
      chats: [session(1, { moderation: 'off' })],
      data: { 1: { messages: [message(1, 'approved')] } },
    });
    await select('Чат 1');
    expect(wrapper.get('[data-testid="chat-messages"]').text()).toBe(
      'Модерация выключена: сообщения публикуются сразу. Откройте «Опубликованные».',
    );
  });

  test('approving moves the card to the published filter at once', async () => {
    const { wrapper, button, select } = await panel({ chats: [session(1)], data: { 1: { messages: [message(5)] } } });
    await select('Чат 1');
    await button('✓ В ленту')!.trigger('click');
    expect(wrapper.find('[data-message-id="5"]').exists()).toBe(false);
    await button('Опубликованные')!.trigger('click');
    expect(wrapper.get('[data-message-id="5"]').text()).toContain('★ Крупно на экран');
  });

  test('guest text and names are shown as text; photo addresses of other schemes are neither images nor links', async () => {
    const markup = '<img src=x onerror="window.__ran=1"><script>window.__ran=2</script>';
    const { wrapper, select } = await panel({
      chats: [session(1, { guestUrl: 'javascript:alert(1)' })],
      data: {
        1: {
          messages: [
            message(5, 'pending', {
              body: markup,
              participant: { name: '<b>Аня</b>' },
              attachments: [
                { id: 1, url: 'javascript:alert(1)' },
                { id: 2, url: '/storage/p.jpg' },
                { id: 3, url: 'data:image/png;base64,AAAA' },
              ],
            }),
          ],
        },
      },
    });
    await select('Чат 1');
    const card = wrapper.get('[data-message-id="5"]');
    expect(card.get('.msg__text').text()).toBe(markup);
    expect(card.get('.msg__author').text()).toBe('<b>Аня</b>');
    expect(card.findAll('b')).toHaveLength(0);
    expect(card.findAll('img').map((i) => i.attributes('src'))).toEqual(['https://svc.test/storage/p.jpg']);
    expect(card.get('a').attributes()).toMatchObject({
      href: 'https://svc.test/storage/p.jpg',
      target: '_blank',
      rel: 'noopener noreferrer',
    });
    expect(card.findAll('.msg__gone')).toHaveLength(2);
    expect(wrapper.findAll('a').some((a) => a.text() === 'Открыть гостевую')).toBe(false);
  });

  test('the state card follows the connection, the screen and the form', async () => {
    const { wrapper, realtime, select } = await panel({
      chats: [session(1, { allowQuestions: false, screen: { mode: 'wall', revision: 1, payload: null } })],
    });
    await select('Чат 1');
    realtime.handlers.onConnectionState!('online');
    await flushPromises();
    expect(wrapper.get('[data-testid="chat-state"]').text()).toBe(
      'Состояние● Реалтайм активенЭкран: Лента сообщенийМодерация: ручнаяВопросы: выключены',
    );
    expect(wrapper.get('[data-testid="chat-connection"]').text()).toBe('на связи');
  });

  test('the participants window lists, blocks and closes', async () => {
    const { button, select } = await panel({
      chats: [session(1)],
      data: { 1: { participants: [person(4, { name: 'Оля', messageCount: 3 })] } },
    });
    await select('Чат 1');
    await button('Участники')!.trigger('click');
    await flushPromises();
    const window = () => document.querySelector('[data-testid="chat-participants"]');
    expect(window()!.textContent).toContain('ООля3 сообщ.');
    (document.querySelector('[title="Заблокировать"]') as HTMLButtonElement).click();
    await flushPromises();
    expect(window()!.textContent).toContain('Оля · заблокирован');
    (document.querySelector('[title="Закрыть"]') as HTMLButtonElement).click();
    await flushPromises();
    expect(window()).toBeNull();
  });

  test('«На экран» hands the chat and its code to the page', async () => {
    const { wrapper, button, select } = await panel({ chats: [session(9)] });
    await select('Чат 9');
    await button('На экран')!.trigger('click');
    expect(wrapper.emitted('open-on-stage')).toEqual([[{ chatSessionId: 9, publicCode: 'c9' }]]);
  });

  test('the page coming back into view polls at once; unmounting stops the client', async () => {
    const { wrapper, realtime, select } = await panel({ chats: [session(1)] });
    await select('Чат 1');
    window.dispatchEvent(new Event('focus'));
    expect(realtime.client.check).toHaveBeenCalledTimes(1);
    wrapper.unmount();
    expect(realtime.client.stop).toHaveBeenCalled();
    window.dispatchEvent(new Event('focus'));
    expect(realtime.client.check).toHaveBeenCalledTimes(1);
  });
});

describe('the design tab', () => {
  test('an emptied length field keeps the value, and after a save shows the one the service holds', async () => {
    const { wrapper, button, select, api, state } = await panel({ chats: [session(1, { maxMessageLength: 400 })] });
    await select('Чат 1');
    await button('Оформление')!.trigger('click');
    const field = wrapper.get('[data-testid="chat-max-length"]');
    await field.setValue('');
    await field.trigger('blur');
    expect((field.element as HTMLInputElement).value).toBe('400');
    await field.setValue('5000');
    state.chats[0] = { ...state.chats[0]!, maxMessageLength: 2000 };
    await button('Сохранить настройки')!.trigger('click');
    await flushPromises();
    expect(api.updateSession.mock.calls[0]![1].max_message_length).toBe(2000);
    expect((field.element as HTMLInputElement).value).toBe('2000');
  });

  test('a swatch sets the accent and is marked; the live preview follows the form at once', async () => {
    const { wrapper, button, select } = await panel({ chats: [session(1)] });
    await select('Чат 1');
    await button('Оформление')!.trigger('click');
    await wrapper.get('[aria-label="#db2777"]').trigger('click');
    expect(wrapper.get('[aria-label="#db2777"]').classes()).toContain('on');
    await button('Эфир')!.trigger('click');
    expect(wrapper.get('.preview__mark').attributes('style')).toContain('color: #db2777');
  });

  test('turning manual moderation off and saving makes the pending filter explain it', async () => {
    const { wrapper, button, select, api, state } = await panel({ chats: [session(1)] });
    await select('Чат 1');
    await button('Оформление')!.trigger('click');
    await wrapper.get('[aria-label="Ручная модерация"]').setValue(false);
    api.getSession.mockImplementation(async (id: number) => ({
      data: { ...state.chats.find((c) => c.id === id)!, moderation: 'off' },
    }));
    await button('Сохранить настройки')!.trigger('click');
    await flushPromises();
    expect(api.updateSession.mock.calls[0]![1].moderation).toBe('off');
    await button('Эфир')!.trigger('click');
    expect(wrapper.get('[data-testid="chat-messages"]').text()).toContain('Модерация выключена');
  });
});

describe('the export tab', () => {
  test("cards are disabled until there is something to export; a click saves under the chat's code", async () => {
    const { wrapper, button, select, saved } = await panel({
      chats: [session(1, { publicCode: 'ab12' })],
      data: { 1: { messages: [message(1), message(2, 'approved')] } },
    });
    await select('Чат 1');
    await button('Экспорт')!.trigger('click');
    const card = (kind: string) => wrapper.get(`[data-export="${kind}"]`);
    expect(card('zip').get('button').attributes('disabled')).toBe('');
    expect(card('zip').text()).toContain('Пока нет фотографий от гостей.');
    expect(card('pdf').get('button').attributes('disabled')).toBeUndefined();
    await card('csv').get('button').trigger('click');
    await flushPromises();
    expect(saved).toEqual([{ fileName: 'chat-ab12-2026-06-20_1907.csv', filterName: 'Таблица CSV', filterExt: 'csv' }]);
    expect(wrapper.get('[data-testid="chat-notice"]').text()).toBe('Таблица CSV сохранена');
  });
});

describe('a chat of thousands', () => {
  // The newest 5000 of 7000 are pending; the 2000 before them published.
  const LONG = {
    chats: [session(1, { messagesCount: 7000 })],
    data: {
      1: {
        messages: Array.from({ length: 7000 }, (_, i) => message(i + 1, i < 2000 ? 'approved' : 'pending')),
      },
    },
  };
  const SHORT = {
    chats: [session(1, { messagesCount: 2 })],
    data: { 1: { messages: [message(1), message(2, 'approved')] } },
  };
  const drawn = (wrapper: Awaited<ReturnType<typeof panel>>['wrapper']) =>
    wrapper.findAll('[data-message-id]').map((card) => Number(card.attributes('data-message-id')));

  test('the list draws only the cards in view, says it holds the newest 5000, and draws others as it scrolls', async () => {
    const { wrapper, select } = await panel(LONG);
    await select('Чат 1');
    expect(wrapper.get('[data-testid="chat-held"]').text()).toBe('Показаны последние 5000 сообщений');
    const first = drawn(wrapper);
    expect(first[0]).toBe(7000);
    expect(first.length).toBeGreaterThan(0);
    expect(first.length).toBeLessThan(30);
    const list = wrapper.get('[data-testid="chat-messages"]');
    list.element.scrollTop = 110 * 2500;
    await list.trigger('scroll');
    const later = drawn(wrapper);
    expect(later.length).toBeLessThan(30);
    expect(Math.min(...later)).toBeLessThan(4700);
    expect(Math.max(...later)).toBeGreaterThan(4300);
  });

  test('a chat the panel holds whole says nothing of the kind', async () => {
    const { wrapper, select } = await panel(SHORT);
    await select('Чат 1');
    expect(wrapper.find('[data-testid="chat-held"]').exists()).toBe(false);
  });

  test('the PDF prints the published messages the service holds, older than the newest the panel holds', async () => {
    const { wrapper, button, select, deps, api } = await panel(LONG);
    const printed: number[] = [];
    deps.exports!.loadPdfBuilder = async () => async (input) => {
      printed.push(input.messages.length);
      return new Uint8Array([37]);
    };
    await select('Чат 1');
    await button('Экспорт')!.trigger('click');
    const pdf = wrapper.get('[data-export="pdf"] button');
    expect(pdf.attributes('disabled')).toBeUndefined();
    await pdf.trigger('click');
    await flushPromises();
    expect(api.listMessages).toHaveBeenLastCalledWith(1, 'approved');
    expect(printed).toEqual([2000]);
  });
});
