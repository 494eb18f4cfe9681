// @vitest-environment happy-dom
import { flushPromises } from '@vue/test-utils';
import { describe, expect, test, vi } from 'vitest';
import { createHostTokenStore, type TokenStore } from '../../core/api/token-store';
import type { CommandFunction } from '../../core/host/host-commands';
import { fakeConsole, type FakeConsoleOptions } from '../testing/fake-console';
import { fakeService, FAKE_SERVICE_BASE } from '../testing/fake-service';
import { useLayoutStore } from './layout';
import { useLogStore } from './log';
import { useProgramStore } from './program';
import { useStoreAccountStore } from './store-account';

const ORIGIN = new URL(FAKE_SERVICE_BASE).origin;
const user = { name: 'Анна', email: 'anna@example.org' };
const quiz = {
  id: 'app.tarvelo.team-quiz',
  name: 'Квиз',
  slug: 'quiz',
  price: { free: true },
  version: { version: '1.0.0' },
};

function setUp(
  replies: Parameters<typeof fakeService>[0] = {},
  options: FakeConsoleOptions = {},
  tokenStore?: TokenStore,
) {
  const service = fakeService({ 'GET /catalog': { status: 200, body: { data: [quiz] } }, ...replies }, { tokenStore });
  const toasts: string[] = [];
  const fake = fakeConsole({
    serverApi: service.api,
    isDesktop: true,
    steps: { showMediaToast: (text) => void toasts.push(text) },
    ...options,
  });
  const store = useStoreAccountStore();
  const logged = () => useLogStore().text;
  return { ...fake, service, store, toasts, logged };
}

describe('local mode', () => {
  test('the store is unavailable, the popup says so and a submit does nothing', async () => {
    const { store } = setUp({}, { onlineServiceBase: '', serverApi: null });
    await store.refreshStore();
    expect(store.storeMsg).toBe('Сервер не подключён — магазин недоступен (локальный режим)');
    store.toggleUserMenu();
    expect([store.userMenuOpen, store.authError]).toEqual([true, 'Сервер не подключён']);
    store.authEmail = 'a@b';
    await store.doAuthSubmit();
    expect([store.busy, store.isAuthed, store.authError]).toEqual([false, false, 'Сервер не подключён']);
    await store.installFromStore('x');
    expect(store.installingGameId).toBeNull();
  });
});

describe('login, registration and logout', () => {
  test('a login takes the user, keeps the e-mail, clears the password and loads the catalog', async () => {
    const { store, service, logged } = setUp({
      'POST /auth/login': { status: 200, body: { data: { token: 't', user } } },
      'GET /me': { status: 200, body: { data: user } },
    });
    useLayoutStore().chatLoginPrompt = true;
    store.toggleUserMenu();
    Object.assign(store, { authEmail: 'anna@example.org', authPassword: 'secret' });
    await store.doAuthSubmit();
    expect(store).toMatchObject({
      isAuthed: true,
      userName: 'Анна',
      userEmail: 'anna@example.org',
      authEmail: 'anna@example.org',
      authPassword: '',
      userMenuOpen: false,
      chatAuthRequired: false,
      busy: false,
    });
    expect(store.catalogGames.map((game) => game.id)).toEqual([quiz.id]);
    expect(service.routes()).toEqual(['POST /auth/login', 'GET /me', 'GET /catalog']);
    expect(logged()).toContain('Магазин: Вход выполнен: Анна');
  });

  test.each<[string, 'login' | 'register', string, number, unknown]>([
    ['a refused login', 'login', 'POST /auth/login', 401, { message: 'Неверный e-mail или пароль' }],
    ['a refused registration', 'register', 'POST /auth/register', 422, { message: 'Такой e-mail уже зарегистрирован' }],
  ])('%s shows the service message and keeps every field', async (_, mode, route, status, body) => {
    const { store, service } = setUp({ [route]: { status, body } });
    store.toggleUserMenu();
    Object.assign(store, { authMode: mode, regName: 'Анна', authEmail: 'anna@example.org', authPassword: 'secret' });
    await store.doAuthSubmit();
    expect(store).toMatchObject({
      authError: (body as { message: string }).message,
      userMenuOpen: true,
      regName: 'Анна',
      authEmail: 'anna@example.org',
      authPassword: 'secret',
      isAuthed: false,
      busy: false,
    });
    expect(await service.tokens.getToken(ORIGIN)).toBeNull();
  });

  test('a second submit while the first is under way registers once', async () => {
    const { store, service } = setUp({
      'POST /auth/register': { status: 200, body: { data: { token: 't', user } } },
      'GET /me': { status: 200, body: { data: user } },
    });
    store.authMode = 'register';
    const release = service.hold();
    const first = store.doAuthSubmit();
    await store.doAuthSubmit();
    release();
    await first;
    expect(service.routes().filter((route) => route === 'POST /auth/register')).toHaveLength(1);
    expect([store.isAuthed, store.regName]).toEqual([true, '']);
  });

  test('logout clears the token with the service down, and on the chat panel asks for a login', async () => {
    const { store, service, logged } = setUp({ 'POST /auth/logout': 'down' });
    await service.tokens.setToken('t', ORIGIN);
    Object.assign(store, { isAuthed: true, userName: 'Анна', userEmail: 'a@b' });
    useLayoutStore().activePanel = 'chat';
    await store.doLogout();
    expect(await service.tokens.getToken(ORIGIN)).toBeNull();
    expect(store).toMatchObject({ isAuthed: false, userName: '', userEmail: '', chatAuthRequired: true });
    expect(logged()).toContain('Магазин: Выход выполнен');
  });
});

describe('refreshStore', () => {
  // The host hands the token over only after 20 s (its worker held by an import from a slow disk,
  // or its secret store waiting to be unlocked); the service itself answers at once.
  test('signed in during a slow import, the profile and the catalog load', async () => {
    vi.useFakeTimers();
    try {
      const kept = { available: true, token: 'tok', origin: ORIGIN };
      const invoke = (async (command: string) => {
        if (command !== 'token_get') throw new Error(`unexpected ${command}`);
        await new Promise((resolve) => setTimeout(resolve, 20_000));
        return kept;
      }) as CommandFunction;
      const { store, service } = setUp(
        { 'GET /me': { status: 200, body: { data: user } } },
        {},
        createHostTokenStore(invoke, null),
      );
      const refreshed = store.refreshStore();
      await vi.advanceTimersByTimeAsync(2 * 20_000);
      await refreshed;
      expect(store).toMatchObject({ isAuthed: true, userName: 'Анна', storeMsg: 'Вход выполнен: Анна' });
      expect(store.catalogGames.map((game) => game.id)).toEqual([quiz.id]);
      expect(service.calls.find((call) => call.route === 'GET /me')?.authorization).toBe('Bearer tok');
    } finally {
      vi.useRealTimers();
    }
  });

  test('a refused token keeps the account and leaves the catalog unloaded', async () => {
    const { store, service } = setUp({ 'GET /me': { status: 401, body: { message: 'Unauthenticated.' } } });
    await service.tokens.setToken('expired', ORIGIN);
    await store.refreshStore();
    expect(store).toMatchObject({ isAuthed: true, storeMsg: 'Ошибка магазина: Unauthenticated.' });
    expect(store.catalogGames).toEqual([]);
    expect(service.routes()).toEqual(['GET /me']);
  });

  test.each<[string, unknown]>([
    ['a numeric name', { name: 42, email: 'a@b' }],
    ['an empty name', { name: ' ', email: 'a@b' }],
    ['a name and an e-mail that are records', { name: {}, email: {} }],
  ])('a profile with %s is an error, never an empty name', async (_, profile) => {
    const { store, service } = setUp({ 'GET /me': { status: 200, body: { data: profile } } });
    await service.tokens.setToken('tok', ORIGIN);
    await store.refreshStore();
    expect(store.storeMsg).toMatch(/^Ошибка магазина: Сервер вернул профиль с неверными полями: name/);
    expect(store.userName).toBe('');
  });

  test('the readable games are shown and the mistyped fields named', async () => {
    const broken = [
      quiz,
      { ...quiz, id: 'b', name: 'Бинго', tags: 'quiz' },
      { id: 'c', name: 5, price: { free: true } },
    ];
    const { store } = setUp({ 'GET /catalog': { status: 200, body: { data: broken } } });
    await store.refreshStore();
    expect(store.catalogGames.map((game) => game.id)).toEqual([quiz.id, 'b']);
    expect(store.storeMsg).toBe(
      'Ошибка магазина: Сервер прислал поля неверного типа, они пропущены — «Бинго»: tags; игра №3 не показана: name',
    );
  });

  test('a catalog failure without a token is noted', async () => {
    const { store } = setUp({ 'GET /catalog': { status: 500 } });
    await store.refreshStore();
    expect(store).toMatchObject({ isAuthed: false, storeMsg: 'Ошибка магазина: Ошибка сервера (500)' });
  });
});

describe('installFromStore', () => {
  async function signedIn(replies: Parameters<typeof fakeService>[0], options: FakeConsoleOptions = {}) {
    const setup = setUp(replies, options);
    await setup.service.tokens.setToken('t', ORIGIN);
    setup.store.isAuthed = true;
    return setup;
  }
  const report = (received: number, total: number | null, phase = 'download', gameId = quiz.id) => ({
    gameId,
    phase,
    received,
    total,
  });

  test('the host downloads with the token of the service, the bar follows its reports, then it refreshes and says so', async () => {
    const { store, host, toasts, logged } = await signedIn({ 'GET /me': { status: 200, body: { data: user } } });
    host.storeReports = [
      report(0, 400),
      report(100, 400),
      report(100, 400, 'download', 'other.game'),
      report(400, 400),
      report(400, 400, 'install'),
    ];
    const refresh = vi.spyOn(useProgramStore(), 'refreshOperatorData');
    const seen: string[] = [];
    const stop = store.$subscribe(() => seen.push(`${store.installPhase}:${store.installProgress}`), { flush: 'sync' });
    await store.installFromStore(quiz.id);
    stop();
    expect(host.installed).toEqual([{ gameId: quiz.id, apiBase: FAKE_SERVICE_BASE, token: 't' }]);
    expect([...new Set(seen)].filter((step) => !step.startsWith(':'))).toEqual([
      'download:0',
      'download:25',
      'download:100',
      'install:100',
    ]);
    expect(refresh).toHaveBeenCalledOnce();
    expect(store).toMatchObject({ installPhase: '', installingGameId: null });
    expect(toasts).toEqual(['Игра установлена: app.tarvelo.team-quiz']);
    expect(logged()).toContain('Игра установлена из магазина: app.tarvelo.team-quiz v1.0.0');
    expect(host.listeners.get('store://install-progress')?.size ?? 0).toBe(0);
  });

  test.each<[string, string]>([
    ['a refused download', 'Не удалось скачать пакет: сервер ответил 403'],
    ['a package of another game', 'Пакет не соответствует выбранной игре'],
  ])('%s resets the panel and names the message', async (_, message) => {
    const { store, host, toasts, logged } = await signedIn({});
    host.installFails = message;
    await store.installFromStore(quiz.id);
    expect(store).toMatchObject({ installPhase: '', installProgress: 0, installingGameId: null });
    expect(toasts).toEqual([`Не удалось установить игру: ${message}`]);
    expect(logged()).toContain(`Ошибка установки: ${message}`);
    expect(host.listeners.get('store://install-progress')?.size ?? 0).toBe(0);
  });

  test('without a link to the host the install fails with its message and the panel is free again', async () => {
    const { store, env, toasts } = await signedIn({});
    env.listenHost = () => {
      throw new Error('Нет связи с приложением');
    };
    await store.installFromStore(quiz.id);
    expect(toasts).toEqual(['Не удалось установить игру: Нет связи с приложением']);
    expect(store).toMatchObject({ installPhase: '', installProgress: 0, installingGameId: null });
  });

  test('a cancel during the download ends the install as cancelled; a second install meanwhile does nothing', async () => {
    const { store, host, toasts } = await signedIn({});
    host.storeReports = [report(10, 400)];
    host.holdStoreInstall = true;
    const first = store.installFromStore(quiz.id);
    await flushPromises();
    expect(store.installPhase).toBe('download');
    await store.installFromStore('other.game');
    await store.cancelStoreInstall();
    await first;
    expect(host.installed.map((call) => call.gameId)).toEqual([quiz.id]);
    expect(toasts).toEqual(['Не удалось установить игру: Установка отменена']);
    expect(store).toMatchObject({ installPhase: '', installingGameId: null });
  });

  test('logged out, it asks for a login and opens the popup', async () => {
    const { store, toasts, service } = setUp();
    await store.installFromStore(quiz.id);
    expect(toasts).toEqual(['Войдите в аккаунт, чтобы устанавливать игры']);
    expect(store.userMenuOpen).toBe(true);
    expect(service.routes()).toEqual([]);
  });

  test('outside the desktop host it is refused', async () => {
    const { store, toasts } = await signedIn({}, { isDesktop: false });
    await store.installFromStore(quiz.id);
    expect(toasts).toEqual(['Установка из магазина доступна только в desktop-приложении']);
  });
});
