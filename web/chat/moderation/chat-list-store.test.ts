import { describe, expect, test, vi } from 'vitest';
import type { ChatMessage } from '../client/chat-records';
import { ERROR_MS } from './chat-feedback-store';
import { BATCH_GAP_MS } from './chat-moderation-store';
import { BASE, FRAME_MS, TOKEN, fakePanelDeps, message, session } from './testing/fake-chat-panel';
import { freshPanelEachTest, mountedPanel as mounted, TWO_CHATS } from './testing/mounted-panel';

freshPanelEachTest();

describe('gates', () => {
  test('without a base address there is no client and nothing is asked', async () => {
    const { panel, api } = await mounted({ baseUrl: '' });
    expect(panel.chat.hasClient).toBe(false);
    expect(api.listSessions).not.toHaveBeenCalled();
  });

  test('without a token the panel is not logged in and the list is not asked for', async () => {
    const { panel, api } = await mounted({ token: null, chats: [session(1)] });
    expect([panel.chat.hasClient, panel.list.loggedIn, panel.list.chats]).toEqual([true, false, []]);
    expect(api.listSessions).not.toHaveBeenCalled();
  });

  test('a mount starts afresh: the earlier selection, tab and realtime client are gone', async () => {
    const first = await mounted(TWO_CHATS);
    await first.panel.list.selectChat(1);
    first.panel.list.tab = 'export';
    await first.panel.list.mount(fakePanelDeps(TWO_CHATS).deps);
    expect([first.panel.chat.selectedId, first.panel.list.tab, first.panel.moderation.messages]).toEqual([
      null,
      'live',
      [],
    ]);
    expect(first.realtime.client.stop).toHaveBeenCalled();
  });
});

describe('selecting a chat', () => {
  test('loads the chat, its messages highest id first and its participants, then starts the realtime client on it', async () => {
    const { panel, realtime } = await mounted(TWO_CHATS);
    await panel.list.selectChat(1);
    expect(panel.moderation.messages.map((m) => m.id)).toEqual([13, 12, 11]);
    expect(panel.people.participants).toHaveLength(2);
    expect(panel.chat.qrUrl).toBe(`${BASE}/chat/c/c1/qr`);
    expect(panel.chat.guestUrl).toBe('https://chat.test/c/c1');
    expect(realtime.calls).toEqual([
      ['setInitialScreenRevision', 3],
      ['subscribeModeration', 1, TOKEN],
      ['setModerationPoller', 5000],
      ['setInitialModerationId', 13],
      [
        'configure',
        { host: 'push.test', port: 6001, scheme: 'http', key: 'k', authEndpoint: `${BASE}/broadcasting/auth` },
      ],
      ['start'],
    ]);
  });

  test('the load and the moderation poller ask for the newest 5000 messages of the selected chat', async () => {
    const { panel, api, realtime } = await mounted(TWO_CHATS);
    await panel.list.selectChat(2);
    expect(api.listMessages).toHaveBeenLastCalledWith(2, 'all', 5000);
    api.listMessages.mockClear();
    await realtime.poll();
    expect(api.listMessages).toHaveBeenLastCalledWith(2, 'all', 5000);
  });

  test('a public code with path characters is one encoded segment of the QR address', async () => {
    const { panel } = await mounted({ chats: [session(1, { publicCode: 'a/../b?c' })] });
    await panel.list.selectChat(1);
    expect(panel.chat.qrUrl).toBe(`${BASE}/chat/c/a%2F..%2Fb%3Fc/qr`);
  });

  test('switching chats: a late answer of the chat left behind never lands in the one now shown', async () => {
    const { panel, api, realtime } = await mounted(TWO_CHATS);
    let answerFirst: () => void = () => {};
    api.getSession.mockImplementationOnce(
      (id: number) => new Promise((resolve) => (answerFirst = () => resolve({ data: session(id) }))),
    );
    const first = panel.list.selectChat(1);
    await panel.list.selectChat(2);
    answerFirst();
    await first;
    expect(panel.chat.selected?.id).toBe(2);
    expect(panel.moderation.messages.map((m) => m.id)).toEqual([21]);
    expect(realtime.client.subscribeModeration.mock.calls).toEqual([[2, TOKEN]]);
  });

  test.each<[string, unknown]>([
    ['no record', null],
    ['a text', 'oops'],
    ['another chat', session(2)],
  ])('an answer with %s is an error in Russian, and the chat shown before stays', async (_, data) => {
    const { panel, api } = await mounted(TWO_CHATS);
    await panel.list.selectChat(2);
    api.getSession.mockResolvedValueOnce({ data: data as never });
    await panel.list.selectChat(1);
    expect(panel.feedback.errorText).toBe('Сервер прислал непонятный ответ');
    expect([panel.chat.selected?.id, panel.chat.selectedId]).toEqual([2, 2]);
  });

  test('the settings form is filled from the chat at every load', async () => {
    const { panel } = await mounted({
      chats: [
        session(1, { maxMessageLength: 300, allowQuestions: false, theme: { primaryColor: '#db2777', logoText: 'Ю' } }),
      ],
    });
    await panel.list.selectChat(1);
    expect(panel.settings.form).toMatchObject({
      title: 'Чат 1',
      maxMessageLength: 300,
      allowQuestions: false,
      primaryColor: '#db2777',
      background: '#0f1117',
      logoText: 'Ю',
    });
  });
});

describe('realtime handlers', () => {
  test('a pushed message replaces its older copy or comes in first; the screen, status and connection follow', async () => {
    const { panel, realtime } = await mounted(TWO_CHATS);
    await panel.list.selectChat(1);
    realtime.handlers.onModerationMessage!(message(12, 'approved'));
    realtime.handlers.onModerationMessage!(message(14));
    expect(panel.moderation.messages.map((m) => m.id)).toEqual([13, 12, 11]);
    await vi.advanceTimersByTimeAsync(FRAME_MS);
    expect(panel.moderation.messages.map((m) => [m.id, m.status])).toEqual([
      [14, 'pending'],
      [13, 'approved'],
      [12, 'approved'],
      [11, 'pending'],
    ]);
    realtime.handlers.onScreen!({ mode: 'wall', revision: 4, payload: null });
    realtime.handlers.onStatusChanged!('paused');
    realtime.handlers.onConnectionState!('online');
    expect([panel.chat.screen.mode, panel.chat.selected?.status, panel.chat.connection, panel.chat.running]).toEqual([
      'wall',
      'paused',
      'online',
      true,
    ]);
  });
});

test('what the client reports during a switch of chats stays with the chat left, and is dropped once the new one is shown', async () => {
  const { panel, realtime, api } = await mounted(TWO_CHATS);
  await panel.list.selectChat(1);
  let answer: () => void = () => {};
  api.getSession.mockImplementationOnce(
    (id: number) => new Promise((resolve) => (answer = () => resolve({ data: session(id) }))),
  );
  const switching = panel.list.selectChat(2);
  realtime.handlers.onModerationMessage!(message(15));
  realtime.handlers.onScreen!({ mode: 'wall', revision: 9, payload: null });
  realtime.handlers.onStatusChanged!('finished');
  expect([panel.chat.screen.revision, panel.chat.selected?.status]).toEqual([9, 'finished']);
  answer();
  await switching;
  await vi.advanceTimersByTimeAsync(FRAME_MS);
  expect([panel.moderation.messages.map((m) => m.id), panel.chat.screen.revision, panel.chat.selected?.status]).toEqual(
    [[21], 3, 'live'],
  );
  realtime.handlers.onModerationMessage!(message(22));
  await vi.advanceTimersByTimeAsync(BATCH_GAP_MS + FRAME_MS);
  expect(panel.moderation.messages.map((m) => m.id)).toEqual([22, 21]);
});

test('once the new chat is shown, a message of the chat still followed is dropped until the switch completes', async () => {
  const { panel, realtime, deps } = await mounted(TWO_CHATS);
  await panel.list.selectChat(1);
  let giveToken: (token: string) => void = () => {};
  deps.token = () => new Promise((resolve) => (giveToken = resolve));
  const switching = panel.list.selectChat(2);
  await vi.advanceTimersByTimeAsync(0);
  expect(panel.chat.selected?.id).toBe(2);
  realtime.handlers.onModerationMessage!(message(17));
  giveToken('t');
  await switching;
  await vi.advanceTimersByTimeAsync(FRAME_MS);
  expect(panel.moderation.messages.map((m) => m.id)).toEqual([21]);
});

describe('creating a chat', () => {
  test('without a token the error stays until another replaces it', async () => {
    const { panel, deps, api } = await mounted(TWO_CHATS);
    deps.token = async () => null;
    panel.list.newTitle = 'Свадьба';
    await panel.list.createChat();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(panel.feedback.errorText).toBe('Для создания чата нужно войти в аккаунт');
    expect(api.createSession).not.toHaveBeenCalled();
  });

  test('a blank title asks nothing', async () => {
    const { panel, api } = await mounted(TWO_CHATS);
    panel.list.newTitle = '   ';
    await panel.list.createChat();
    expect(api.createSession).not.toHaveBeenCalled();
  });

  test('creates a manual chat with the trimmed title, closes the form and selects the new chat', async () => {
    const { panel, api } = await mounted(TWO_CHATS);
    panel.list.createOpen = true;
    panel.list.tab = 'design';
    panel.list.newTitle = '  Юбилей Анны и Ильи ';
    await panel.list.createChat();
    expect(api.createSession).toHaveBeenCalledWith({ title: 'Юбилей Анны и Ильи', moderation: 'manual' });
    expect(panel.chat.selected?.title).toBe('Юбилей Анны и Ильи');
    expect([
      panel.list.createOpen,
      panel.list.newTitle,
      panel.list.tab,
      panel.list.creating,
      panel.list.chats.length,
    ]).toEqual([false, '', 'live', false, 3]);
    expect(panel.feedback.noticeText).toBe('Чат создан. Запустите его и покажите QR гостям.');
  });

  test('a refused creation shows the error and leaves the form as typed', async () => {
    const { panel, api } = await mounted(TWO_CHATS);
    api.createSession.mockRejectedValueOnce(new Error('Превышен лимит чатов'));
    panel.list.newTitle = 'Ещё один';
    await panel.list.createChat();
    expect([panel.feedback.errorText, panel.list.newTitle, panel.list.creating]).toEqual([
      'Превышен лимит чатов',
      'Ещё один',
      false,
    ]);
  });
});

describe('onboarding', () => {
  test.each<[string, Record<string, string>, boolean]>([
    ['never dismissed', {}, true],
    ['dismissed', { 'tarvelo.chat.onboarded.v1': '1' }, false],
    ['another value', { 'tarvelo.chat.onboarded.v1': 'yes' }, true],
  ])('the onboarding hint, %s', async (_, stored, shown) => {
    const { panel } = await mounted({ stored });
    expect(panel.list.onboardingShown).toBe(shown);
  });

  test('dismissing the hint stores "1"; a failing page storage still hides it', async () => {
    const { panel, stored, deps } = await mounted();
    panel.list.dismissOnboarding();
    expect(stored.get('tarvelo.chat.onboarded.v1')).toBe('1');
    const fake = fakePanelDeps();
    fake.deps.storage = {
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => {
        throw new Error('denied');
      },
    };
    await panel.list.mount(fake.deps);
    expect(panel.list.onboardingShown).toBe(true);
    panel.list.dismissOnboarding();
    expect(panel.list.onboardingShown).toBe(false);
    expect(deps).toBeDefined();
  });
});

describe('records from the service', () => {
  test('records without a numeric id are left out of the lists', async () => {
    const { panel } = await mounted({
      chats: [session(1), { ...session(2), id: '2/../x' as never }, null as never, 'x' as never],
      data: {
        1: {
          messages: [message(3), { ...message(4), id: null as never }, null as never],
          participants: [null as never],
        },
      },
    });
    expect(panel.list.chats.map((c) => c.id)).toEqual([1]);
    await panel.list.selectChat(1);
    expect(panel.moderation.messages.map((m) => m.id)).toEqual([3]);
    expect(panel.people.participants).toEqual([]);
  });

  test('fields of the wrong type are left out and named in the error line, never shown empty', async () => {
    const { panel } = await mounted({
      chats: [session(1, { messagesCount: 'many' as never }), session(2, { title: 5 as never })],
      data: {
        1: {
          messages: [message(3, 'pending', { body: { text: 'x' } as never })],
          participants: [{ id: 8, name: ['Аня'] } as never],
        },
      },
    });
    expect(panel.list.chats.map((c) => [c.id, c.messagesCount])).toEqual([[1, undefined]]);
    expect(panel.feedback.errorText).toBe(
      'Сервер прислал поля неверного типа, они пропущены — чат «Чат 1»: messagesCount; чат №2 не показан: title',
    );
    await panel.list.selectChat(1);
    expect(panel.moderation.messages.map((m) => m.id)).toEqual([]);
    expect(panel.feedback.errorText).toBe(
      'Сервер прислал поля неверного типа, они пропущены — чат «Чат 1»: messagesCount; чат №2 не показан: title; сообщение 3 не показано: body; участник №1 не показан: name',
    );
  });

  // A message whose text or author is no text would show as a card reading «Гость» alone.
  test.each<[string, Partial<ChatMessage>, string]>([
    ['a text that is a record', { body: { text: 'x' } as never }, 'body'],
    ['a text that is a list', { body: ['x'] as never }, 'body'],
    ['a text that is a number', { body: 7 as never }, 'body'],
    ['an author whose name is a flag', { participant: { name: true as never } }, 'participant'],
  ])('a message with %s is left out, and the note naming it stays until the list changes', async (_, fields, named) => {
    const { panel, api, state } = await mounted({
      chats: [session(1)],
      data: { 1: { messages: [message(3), message(4, 'pending', fields)] } },
    });
    await panel.list.selectChat(1);
    const note = `Сервер прислал поля неверного типа, они пропущены — сообщение 4 не показано: ${named}`;
    expect(panel.moderation.messages.map((m) => m.id)).toEqual([3]);
    expect(panel.feedback.errorText).toBe(note);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(panel.feedback.errorText).toBe(note);
    // An error of its own shows in its place for its while, then the note is back.
    api.approve.mockRejectedValueOnce(new Error('Сообщение не найдено'));
    await panel.moderation.moderate(panel.moderation.messages[0]!, 'approve');
    expect(panel.feedback.errorText).toBe('Сообщение не найдено');
    await vi.advanceTimersByTimeAsync(ERROR_MS);
    expect(panel.feedback.errorText).toBe(note);
    state.data[1]!.messages = [message(3, 'approved')];
    await panel.moderation.moderate(panel.moderation.messages[0]!, 'approve');
    expect(panel.feedback.errorText).toBeNull();
  });
});
