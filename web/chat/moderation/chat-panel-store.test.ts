import { createPinia, setActivePinia } from 'pinia';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { ChatMessage } from '../client/chat-records';
import { MERGE_MS, upsertMessages, useChatPanelStore, visibleChats, type ModerationAction } from './chat-panel-store';
import { BASE, fakePanelDeps, message, person, session, TOKEN, type FakePanelOptions } from './testing/fake-chat-panel';

beforeEach(() => {
  setActivePinia(createPinia());
  vi.useFakeTimers();
});
afterEach(() => vi.useRealTimers());

async function mounted(options: FakePanelOptions = {}) {
  const fake = fakePanelDeps(options);
  const store = useChatPanelStore();
  await store.mount(fake.deps);
  return { ...fake, store };
}

/** Chat 1 live with a pending, an approved and a rejected message; chat 2 with one pending. */
const TWO_CHATS: FakePanelOptions = {
  chats: [session(1), session(2)],
  data: {
    1: { messages: [message(11), message(13, 'approved'), message(12, 'rejected')], participants: [person(1), person(2, { bannedAt: '2026-06-20T18:00:00Z', bannedReason: 'x' })] },
    2: { messages: [message(21)] },
  },
};

describe('gates', () => {
  test('without a base address there is no client and nothing is asked', async () => {
    const { store, api } = await mounted({ baseUrl: '' });
    expect(store.hasClient).toBe(false);
    expect(api.listSessions).not.toHaveBeenCalled();
  });

  test('without a token the panel is not logged in and the list is not asked for', async () => {
    const { store, api } = await mounted({ token: null, chats: [session(1)] });
    expect([store.hasClient, store.loggedIn, store.chats]).toEqual([true, false, []]);
    expect(api.listSessions).not.toHaveBeenCalled();
  });

  test('a mount starts afresh: the earlier selection, tab and realtime client are gone', async () => {
    const first = await mounted(TWO_CHATS);
    await first.store.selectChat(1);
    first.store.tab = 'export';
    await first.store.mount(fakePanelDeps(TWO_CHATS).deps);
    expect([first.store.selectedId, first.store.tab, first.store.messages]).toEqual([null, 'live', []]);
    expect(first.realtime.client.stop).toHaveBeenCalled();
  });
});

describe('selecting a chat', () => {
  test('loads the chat, its messages highest id first and its participants, then starts the realtime client on it', async () => {
    const { store, realtime } = await mounted(TWO_CHATS);
    await store.selectChat(1);
    expect(store.messages.map((m) => m.id)).toEqual([13, 12, 11]);
    expect(store.participants).toHaveLength(2);
    expect(store.qrUrl).toBe(`${BASE}/chat/c/c1/qr`);
    expect(store.guestUrl).toBe('https://chat.test/c/c1');
    expect(realtime.calls).toEqual([
      ['setInitialScreenRevision', 3],
      ['subscribeModeration', 1, TOKEN],
      ['setModerationPoller'],
      ['setInitialModerationId', 13],
      ['configure', { host: 'push.test', port: 6001, scheme: 'http', key: 'k', authEndpoint: `${BASE}/broadcasting/auth` }],
      ['start'],
    ]);
  });

  test('the moderation poller asks for every message of the selected chat', async () => {
    const { store, api, realtime } = await mounted(TWO_CHATS);
    await store.selectChat(2);
    await realtime.poll();
    expect(api.listMessages).toHaveBeenLastCalledWith(2, 'all');
  });

  test('a public code with path characters is one encoded segment of the QR address', async () => {
    const { store } = await mounted({ chats: [session(1, { publicCode: 'a/../b?c' })] });
    await store.selectChat(1);
    expect(store.qrUrl).toBe(`${BASE}/chat/c/a%2F..%2Fb%3Fc/qr`);
  });

  test('switching chats: a late answer of the chat left behind never lands in the one now shown', async () => {
    const { store, api, realtime } = await mounted(TWO_CHATS);
    let answerFirst: () => void = () => {};
    api.getSession.mockImplementationOnce((id: number) => new Promise((resolve) => (answerFirst = () => resolve({ data: session(id) }))));
    const first = store.selectChat(1);
    await store.selectChat(2);
    answerFirst();
    await first;
    expect(store.selected?.id).toBe(2);
    expect(store.messages.map((m) => m.id)).toEqual([21]);
    expect(realtime.client.subscribeModeration.mock.calls).toEqual([[2, TOKEN]]);
  });

  test.each<[string, unknown]>([
    ['no record', null],
    ['a text', 'oops'],
    ['another chat', session(2)],
  ])('an answer with %s is an error in Russian, and the chat shown before stays', async (_, data) => {
    const { store, api } = await mounted(TWO_CHATS);
    await store.selectChat(2);
    api.getSession.mockResolvedValueOnce({ data: data as never });
    await store.selectChat(1);
    expect(store.errorText).toBe('Сервер прислал непонятный ответ');
    expect([store.selected?.id, store.selectedId]).toEqual([2, 2]);
  });

  test('the settings form is filled from the chat at every load', async () => {
    const { store } = await mounted({ chats: [session(1, { maxMessageLength: 300, allowQuestions: false, theme: { primaryColor: '#db2777', logoText: 'Ю' } })] });
    await store.selectChat(1);
    expect(store.form).toMatchObject({ title: 'Чат 1', maxMessageLength: 300, allowQuestions: false, primaryColor: '#db2777', background: '#0f1117', logoText: 'Ю' });
  });
});

describe('realtime handlers', () => {
  test('a pushed message replaces its older copy or comes in first; the screen, status and connection follow', async () => {
    const { store, realtime } = await mounted(TWO_CHATS);
    await store.selectChat(1);
    realtime.handlers.onModerationMessage!(message(12, 'approved'));
    realtime.handlers.onModerationMessage!(message(14));
    expect(store.messages.map((m) => m.id)).toEqual([13, 12, 11]);
    await vi.advanceTimersByTimeAsync(MERGE_MS);
    expect(store.messages.map((m) => [m.id, m.status])).toEqual([
      [14, 'pending'],
      [13, 'approved'],
      [12, 'approved'],
      [11, 'pending'],
    ]);
    realtime.handlers.onScreen!({ mode: 'wall', revision: 4, payload: null });
    realtime.handlers.onStatusChanged!('paused');
    realtime.handlers.onConnectionState!('online');
    expect([store.screen.mode, store.selected?.status, store.connection, store.running]).toEqual(['wall', 'paused', 'online', true]);
  });
});

test('what the client reports during a switch of chats stays with the chat left, and is dropped once the new one is shown', async () => {
  const { store, realtime, api } = await mounted(TWO_CHATS);
  await store.selectChat(1);
  let answer: () => void = () => {};
  api.getSession.mockImplementationOnce((id: number) => new Promise((resolve) => (answer = () => resolve({ data: session(id) }))));
  const switching = store.selectChat(2);
  realtime.handlers.onModerationMessage!(message(15));
  realtime.handlers.onScreen!({ mode: 'wall', revision: 9, payload: null });
  realtime.handlers.onStatusChanged!('finished');
  expect([store.screen.revision, store.selected?.status]).toEqual([9, 'finished']);
  answer();
  await switching;
  await vi.advanceTimersByTimeAsync(MERGE_MS);
  expect([store.messages.map((m) => m.id), store.screen.revision, store.selected?.status]).toEqual([[21], 3, 'live']);
  realtime.handlers.onModerationMessage!(message(22));
  await vi.advanceTimersByTimeAsync(MERGE_MS);
  expect(store.messages.map((m) => m.id)).toEqual([22, 21]);
});

test('once the new chat is shown, a message of the chat still followed is dropped until the switch completes', async () => {
  const { store, realtime, deps } = await mounted(TWO_CHATS);
  await store.selectChat(1);
  let giveToken: (token: string) => void = () => {};
  deps.token = () => new Promise((resolve) => (giveToken = resolve));
  const switching = store.selectChat(2);
  await vi.advanceTimersByTimeAsync(0);
  expect(store.selected?.id).toBe(2);
  realtime.handlers.onModerationMessage!(message(17));
  giveToken('t');
  await switching;
  await vi.advanceTimersByTimeAsync(MERGE_MS);
  expect(store.messages.map((m) => m.id)).toEqual([21]);
});

test('a pushed copy older than a list asked for after it does not undo the list', async () => {
  const { store, realtime } = await mounted(TWO_CHATS);
  await store.selectChat(1);
  realtime.handlers.onModerationMessage!(message(11, 'pending'));
  await store.moderate(store.messages.find((m) => m.id === 11)!, 'approve');
  realtime.handlers.onModerationMessage!(message(16));
  await vi.advanceTimersByTimeAsync(MERGE_MS);
  expect(store.messages.filter((m) => [11, 16].includes(m.id)).map((m) => [m.id, m.status])).toEqual([
    [16, 'pending'],
    [11, 'approved'],
  ]);
});

describe('moderating one message', () => {
  test.each<[ModerationAction, number, string, unknown[]]>([
    ['approve', 11, 'approved', [1, 11]],
    ['approveShow', 11, 'approved', [1, 11]],
    ['reject', 11, 'rejected', [1, 11, 'Отклонено оператором']],
    ['highlight', 13, 'approved', [1, 13]],
  ])('%s changes the card at once and calls the service', async (action, id, shown, args) => {
    const { store, api } = await mounted(TWO_CHATS);
    await store.selectChat(1);
    let answer: () => void = () => {};
    api[action].mockImplementationOnce(() => new Promise<void>((resolve) => (answer = resolve)));
    const done = store.moderate(store.messages.find((m) => m.id === id)!, action);
    expect(store.messages.find((m) => m.id === id)!.status).toBe(shown);
    answer();
    await done;
    expect(api[action]).toHaveBeenCalledWith(...args);
  });

  test('a refusal puts the message back under its old filter and shows the error for 6 s', async () => {
    const { store, api } = await mounted(TWO_CHATS);
    await store.selectChat(1);
    api.approve.mockRejectedValueOnce(new Error('Сообщение не найдено'));
    await store.moderate(store.messages.find((m) => m.id === 11)!, 'approve');
    expect(store.messages.find((m) => m.id === 11)!.status).toBe('pending');
    expect(store.errorText).toBe('Сообщение не найдено');
    await vi.advanceTimersByTimeAsync(5999);
    expect(store.errorText).toBe('Сообщение не найдено');
    await vi.advanceTimersByTimeAsync(1);
    expect(store.errorText).toBeNull();
  });

  test('a failure without a message shows "Ошибка"', async () => {
    const { store, api } = await mounted(TWO_CHATS);
    await store.selectChat(1);
    api.reject.mockRejectedValueOnce('boom');
    await store.moderate(store.messages[0]!, 'reject');
    expect(store.errorText).toBe('Ошибка');
  });
});

describe('creating a chat', () => {
  test('without a token the error stays until another replaces it', async () => {
    const { store, deps, api } = await mounted(TWO_CHATS);
    deps.token = async () => null;
    store.newTitle = 'Свадьба';
    await store.createChat();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(store.errorText).toBe('Для создания чата нужно войти в аккаунт');
    expect(api.createSession).not.toHaveBeenCalled();
  });

  test('a blank title asks nothing', async () => {
    const { store, api } = await mounted(TWO_CHATS);
    store.newTitle = '   ';
    await store.createChat();
    expect(api.createSession).not.toHaveBeenCalled();
  });

  test('creates a manual chat with the trimmed title, closes the form and selects the new chat', async () => {
    const { store, api } = await mounted(TWO_CHATS);
    store.createOpen = true;
    store.tab = 'design';
    store.newTitle = '  Юбилей Анны и Ильи ';
    await store.createChat();
    expect(api.createSession).toHaveBeenCalledWith({ title: 'Юбилей Анны и Ильи', moderation: 'manual' });
    expect(store.selected?.title).toBe('Юбилей Анны и Ильи');
    expect([store.createOpen, store.newTitle, store.tab, store.creating, store.chats.length]).toEqual([false, '', 'live', false, 3]);
    expect(store.noticeText).toBe('Чат создан. Запустите его и покажите QR гостям.');
  });

  test('a refused creation shows the error and leaves the form as typed', async () => {
    const { store, api } = await mounted(TWO_CHATS);
    api.createSession.mockRejectedValueOnce(new Error('Превышен лимит чатов'));
    store.newTitle = 'Ещё один';
    await store.createChat();
    expect([store.errorText, store.newTitle, store.creating]).toEqual(['Превышен лимит чатов', 'Ещё один', false]);
  });
});

describe('status and screen', () => {
  test.each<[string, string, (s: ReturnType<typeof useChatPanelStore>) => Promise<void>, string, string]>([
    ['draft', 'Запустить', (s) => s.start(), 'live', 'Чат запущен — гости могут писать'],
    ['live', 'Пауза', (s) => s.togglePause(), 'paused', 'Приём сообщений приостановлен'],
    ['paused', 'Продолжить', (s) => s.togglePause(), 'live', 'Чат запущен — гости могут писать'],
    ['live', 'Остановить', (s) => s.stopChat(), 'finished', 'Чат завершён'],
  ])('a %s chat: «%s» sets the status and reloads the chat', async (status, _, press, sent, notice) => {
    const { store, api } = await mounted({ chats: [session(1, { status })] });
    await store.selectChat(1);
    api.getSession.mockClear();
    await press(store);
    expect(api.setStatus).toHaveBeenCalledWith(1, sent);
    expect(store.noticeText).toBe(notice);
    expect(api.getSession).toHaveBeenCalledTimes(1);
  });

  test('stopping asks first; a no changes nothing', async () => {
    const { store, api, askConfirm } = await mounted({ chats: [session(1)], confirm: false });
    await store.selectChat(1);
    await store.stopChat();
    expect(askConfirm).toHaveBeenCalledWith(
      'Остановить чат? Гости больше не смогут писать, а на экране появится «Было здорово!». Переписку и фото можно будет скачать во вкладке «Экспорт».',
      { okLabel: 'Остановить', cancelLabel: 'Отмена', danger: true },
    );
    expect(api.setStatus).not.toHaveBeenCalled();
  });

  test('the screen buttons act only while the chat runs', async () => {
    const { store, api } = await mounted({ chats: [session(1, { status: 'finished' }), session(2)] });
    await store.selectChat(1);
    await store.showOnScreen('wall');
    expect(api.screenWall).not.toHaveBeenCalled();
    await store.selectChat(2);
    await store.showOnScreen('wall');
    expect(store.noticeText).toBe('На экране — лента сообщений');
    await store.showOnScreen('qr');
    expect(api.screenClear).toHaveBeenCalledWith(2);
    expect(store.noticeText).toBe('На экране — QR и приглашение');
  });
});

describe('participants', () => {
  test('blocking and unblocking change the row at once after the service agrees', async () => {
    const { store, api } = await mounted(TWO_CHATS);
    await store.selectChat(1);
    await store.openParticipants();
    await store.toggleBlock(store.participants[0]!);
    expect(api.blockParticipant).toHaveBeenCalledWith(1, 1, 'Заблокирован оператором');
    expect(store.participants[0]).toMatchObject({ bannedAt: '2026-06-20T19:07:00.000Z', bannedReason: 'Заблокирован оператором' });
    expect(store.noticeText).toBe('Участник заблокирован');
    await store.toggleBlock(store.participants[1]!);
    expect(api.unblockParticipant).toHaveBeenCalledWith(1, 2);
    expect(store.participants[1]).toMatchObject({ bannedAt: null, bannedReason: null });
    expect(store.noticeText).toBe('Блокировка снята');
  });

  test('a refused block leaves the row as it was', async () => {
    const { store, api } = await mounted(TWO_CHATS);
    await store.selectChat(1);
    api.blockParticipant.mockRejectedValueOnce(new Error('Нет доступа'));
    await store.toggleBlock(store.participants[0]!);
    expect(store.participants[0]!.bannedAt).toBeNull();
    expect(store.errorText).toBe('Нет доступа');
  });

  test('opening the window loads the participants afresh, loading meanwhile', async () => {
    const { store, api } = await mounted(TWO_CHATS);
    await store.selectChat(1);
    const opening = store.openParticipants();
    expect([store.participantsOpen, store.participantsLoading]).toEqual([true, true]);
    await opening;
    expect(store.participantsLoading).toBe(false);
    expect(api.listParticipants).toHaveBeenCalledTimes(2);
  });
});

describe('notices, link and onboarding', () => {
  test('each notice is cleared by its own timer, even after a newer one', async () => {
    const { store } = await mounted(TWO_CHATS);
    await store.selectChat(1);
    await store.copyGuestLink();
    await vi.advanceTimersByTimeAsync(1000);
    await store.showOnScreen('wall');
    await vi.advanceTimersByTimeAsync(2999);
    expect(store.noticeText).toBe('На экране — лента сообщений');
    await vi.advanceTimersByTimeAsync(1);
    expect(store.noticeText).toBeNull();
  });

  test('the guest link goes to the clipboard; a refusal leaves a lasting error', async () => {
    const { store, copied, deps } = await mounted(TWO_CHATS);
    await store.selectChat(1);
    await store.copyGuestLink();
    expect(copied).toEqual(['https://chat.test/c/c1']);
    expect(store.noticeText).toBe('Ссылка скопирована');
    deps.copyText = async () => Promise.reject(new Error('denied'));
    await store.copyGuestLink();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(store.errorText).toBe('Не удалось скопировать ссылку');
  });

  test.each<[string, Record<string, string>, boolean]>([
    ['never dismissed', {}, true],
    ['dismissed', { 'tarvelo.chat.onboarded.v1': '1' }, false],
    ['another value', { 'tarvelo.chat.onboarded.v1': 'yes' }, true],
  ])('the onboarding hint, %s', async (_, stored, shown) => {
    const { store } = await mounted({ stored });
    expect(store.onboardingShown).toBe(shown);
  });

  test('dismissing the hint stores "1"; a failing page storage still hides it', async () => {
    const { store, stored, deps } = await mounted();
    store.dismissOnboarding();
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
    await store.mount(fake.deps);
    expect(store.onboardingShown).toBe(true);
    store.dismissOnboarding();
    expect(store.onboardingShown).toBe(false);
    expect(deps).toBeDefined();
  });
});

describe('saving the settings', () => {
  test.each<[number, number]>([
    [0, 1],
    [-5, 1],
    [5000, 2000],
    [300, 300],
    [Number.NaN, 1],
  ])('a length of %s is sent as %s', async (typed, sent) => {
    const { store, api } = await mounted(TWO_CHATS);
    await store.selectChat(1);
    store.form.maxMessageLength = typed;
    await store.saveSettings();
    expect(api.updateSession.mock.calls[0]![1].max_message_length).toBe(sent);
  });

  test('sends trimmed texts and the theme, keeps a logo text through saves, and reloads the chat', async () => {
    const { store, api, state } = await mounted({ chats: [session(1, { welcomeMessage: ' Пишите! ', theme: { logoText: 'А+И', fontScale: 1.15 } })] });
    await store.selectChat(1);
    store.form.title = '  Новое имя  ';
    store.form.moderation = 'off';
    api.getSession.mockImplementation(async (id: number) => ({ data: { ...state.chats.find((c) => c.id === id)!, title: 'Новое имя', moderation: 'off' } }));
    await store.saveSettings();
    expect(api.updateSession).toHaveBeenCalledWith(1, {
      title: 'Новое имя',
      welcome_message: 'Пишите!',
      moderation: 'off',
      allow_questions: true,
      max_message_length: 500,
      theme: { primaryColor: '#7a6bff', background: '#0f1117', fontScale: 1.15, showAvatars: true, showQr: true, animate: true, showTitle: true, logoText: 'А+И' },
    });
    expect(store.noticeText).toBe('Настройки сохранены — экран обновится сам');
    expect([store.moderationOff, store.saving]).toEqual([true, false]);
    await store.saveSettings();
    expect(api.updateSession.mock.calls[1]![1].theme.logoText).toBe('А+И');
  });

  test("a refused save keeps the operator's values", async () => {
    const { store, api } = await mounted(TWO_CHATS);
    await store.selectChat(1);
    store.form.title = 'Моё';
    api.updateSession.mockRejectedValueOnce(new Error('Название слишком длинное'));
    await store.saveSettings();
    expect([store.form.title, store.errorText, store.saving]).toEqual(['Моё', 'Название слишком длинное', false]);
  });
});

describe('exports', () => {
  test('the flag holds while one runs, a second waits its turn, and the notice names the photo count', async () => {
    const photo = { id: 1, url: '/p/1.jpg' };
    const { store, saveFile, saved } = await mounted({
      chats: [session(1, { publicCode: 'ab12' })],
      data: { 1: { messages: [message(5, 'approved', { attachments: [photo, { ...photo, id: 2 }, { ...photo, id: 3, available: false }] }), message(6)] } },
    });
    await store.selectChat(1);
    let release: (value: boolean) => void = () => {};
    saveFile.mockImplementationOnce((file) => {
      saved.push({ fileName: file.fileName, filterName: file.filterName, filterExt: file.filterExt });
      return new Promise((resolve) => (release = resolve));
    });
    const running = store.runExport('zip');
    await vi.advanceTimersByTimeAsync(0);
    expect(store.exportRunning).toBe('zip');
    await store.runExport('csv');
    release(true);
    await running;
    expect(saved).toEqual([{ fileName: 'chat-ab12-photos-2026-06-20_1907.zip', filterName: 'ZIP-архив', filterExt: 'zip' }]);
    expect([store.exportRunning, store.noticeText]).toEqual(['', 'Архив с фотографиями сохранён (2)']);
  });

  test('a cancelled save shows nothing; a failed fetch shows its error and clears the flag', async () => {
    const { store, saveFile, api } = await mounted(TWO_CHATS);
    await store.selectChat(1);
    saveFile.mockResolvedValueOnce(false);
    await store.runExport('pdf');
    expect([store.noticeText, store.errorText]).toEqual([null, null]);
    api.exportCsv.mockRejectedValueOnce(new Error('Экспорт недоступен'));
    await store.runExport('csv');
    expect([store.errorText, store.exportRunning]).toEqual(['Экспорт недоступен', '']);
  });
});

describe('lists', () => {
  const chats = [session(1, { title: 'Свадьба Ани', publicCode: 'XY12' }), session(2, { title: 'Корпоратив', publicCode: 'ab34' })];
  test.each<[string, number[]]>([
    ['', [1, 2]],
    ['   ', [1, 2]],
    ['свадьба', [1]],
    [' AB3 ', [2]],
    ['xy', [1]],
    ['нет', []],
  ])('the search %j shows chats %j', (search, ids) => {
    expect(visibleChats(chats, search).map((c) => c.id)).toEqual(ids);
  });

  test('pushed messages with known ids replace their copies; the order stays highest id first', () => {
    const list: ChatMessage[] = [message(9), message(4)];
    expect(upsertMessages(list, [message(7), message(12)]).map((m) => m.id)).toEqual([12, 9, 7, 4]);
    expect(upsertMessages(list, [message(4, 'approved'), message(4, 'rejected')]).map((m) => [m.id, m.status])).toEqual([
      [9, 'pending'],
      [4, 'rejected'],
    ]);
  });

  test('records without a numeric id are left out of the lists', async () => {
    const { store } = await mounted({
      chats: [session(1), { ...session(2), id: '2/../x' as never }, null as never, 'x' as never],
      data: { 1: { messages: [message(3), { ...message(4), id: null as never }, null as never], participants: [null as never] } },
    });
    expect(store.chats.map((c) => c.id)).toEqual([1]);
    await store.selectChat(1);
    expect(store.messages.map((m) => m.id)).toEqual([3]);
    expect(store.participants).toEqual([]);
  });
});
