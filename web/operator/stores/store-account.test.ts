// @vitest-environment happy-dom
import { flushPromises } from '@vue/test-utils';
import { describe, expect, test, vi } from 'vitest';
import { fakeConsole, type FakeConsoleOptions } from '../testing/fake-console';
import { fakeService, FAKE_SERVICE_BASE } from '../testing/fake-service';
import { useLayoutStore } from './layout';
import { useLogStore } from './log';
import { useProgramStore } from './program';
import { useStoreAccountStore } from './store-account';

const ORIGIN = new URL(FAKE_SERVICE_BASE).origin;
const user = { name: 'Анна', email: 'anna@example.org' };
const quiz = { id: 'app.tarvelo.team-quiz', name: 'Квиз', slug: 'quiz', price: { free: true }, version: { version: '1.0.0' } };

function setUp(replies: Parameters<typeof fakeService>[0] = {}, options: FakeConsoleOptions = {}) {
  const service = fakeService({ 'GET /catalog': { status: 200, body: { data: [quiz] } }, ...replies });
  const toasts: string[] = [];
  const fake = fakeConsole({ serverApi: service.api, isDesktop: true, seams: { showMediaToast: (text) => void toasts.push(text) }, ...options });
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
    const { store, service, logged } = setUp({ 'POST /auth/login': { status: 200, body: { data: { token: 't', user } } }, 'GET /me': { status: 200, body: { data: user } } });
    useLayoutStore().chatLoginPrompt = true;
    store.toggleUserMenu();
    Object.assign(store, { authEmail: 'anna@example.org', authPassword: 'secret' });
    await store.doAuthSubmit();
    expect(store).toMatchObject({ isAuthed: true, userName: 'Анна', userEmail: 'anna@example.org', authEmail: 'anna@example.org', authPassword: '', userMenuOpen: false, chatAuthRequired: false, busy: false });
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
    expect(store).toMatchObject({ authError: (body as { message: string }).message, userMenuOpen: true, regName: 'Анна', authEmail: 'anna@example.org', authPassword: 'secret', isAuthed: false, busy: false });
    expect(await service.tokens.getToken(ORIGIN)).toBeNull();
  });

  test('a second submit while the first is under way registers once', async () => {
    const { store, service } = setUp({ 'POST /auth/register': { status: 200, body: { data: { token: 't', user } } }, 'GET /me': { status: 200, body: { data: user } } });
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
  test('a refused token keeps the account and leaves the catalog unloaded', async () => {
    const { store, service } = setUp({ 'GET /me': { status: 401, body: { message: 'Unauthenticated.' } } });
    await service.tokens.setToken('expired', ORIGIN);
    await store.refreshStore();
    expect(store).toMatchObject({ isAuthed: true, storeMsg: 'Ошибка магазина: Unauthenticated.' });
    expect(store.catalogGames).toEqual([]);
    expect(service.routes()).toEqual(['GET /me']);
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
  const bytes = new Uint8Array([1, 2, 3, 4]);

  test('downloads, hands the package to the host, refreshes and says so', async () => {
    const { store, host, toasts, logged, service } = await signedIn({ [`GET /games/${quiz.id}/download`]: { status: 200, bytes }, 'GET /me': { status: 200, body: { data: user } } });
    const refresh = vi.spyOn(useProgramStore(), 'refreshOperatorData');
    const seen: string[] = [];
    const stop = store.$subscribe(() => seen.push(`${store.installPhase}:${store.installProgress}`));
    await store.installFromStore(quiz.id);
    stop();
    expect(host.installed).toEqual([Buffer.from(bytes).toString('base64')]);
    expect(refresh).toHaveBeenCalledOnce();
    expect(seen).toContain('install:100');
    expect(store).toMatchObject({ installPhase: '', installingGameId: null });
    expect(toasts).toEqual(['Игра установлена: app.tarvelo.team-quiz']);
    expect(logged()).toContain('Игра установлена из магазина: app.tarvelo.team-quiz v1.0.0');
    expect(service.calls.find((call) => call.route.endsWith('/download'))?.authorization).toBe('Bearer t');
  });

  test.each<[string, Parameters<typeof fakeService>[0], string | null, string]>([
    ['a refused download', { [`GET /games/${quiz.id}/download`]: { status: 403, body: { message: 'Игра не куплена' } } }, null, 'Игра не куплена'],
    ['the service down', { [`GET /games/${quiz.id}/download`]: 'down' }, null, 'Не удалось скачать пакет игры. Проверьте подключение к интернету.'],
    ['a refused package', { [`GET /games/${quiz.id}/download`]: { status: 200, bytes } }, 'Подпись пакета не совпадает', 'Подпись пакета не совпадает'],
  ])('%s resets the panel and names the message', async (_, replies, hostFailure, message) => {
    const { store, host, toasts, logged } = await signedIn(replies);
    host.installFails = hostFailure;
    await store.installFromStore(quiz.id);
    expect(store).toMatchObject({ installPhase: '', installProgress: 0, installingGameId: null });
    expect(toasts).toEqual([`Не удалось установить игру: ${message}`]);
    expect(logged()).toContain(`Ошибка установки: ${message}`);
  });

  test('a second install while one runs does nothing', async () => {
    const { store, service } = await signedIn({ [`GET /games/${quiz.id}/download`]: { status: 200, bytes } });
    const release = service.hold();
    const first = store.installFromStore(quiz.id);
    await flushPromises();
    await store.installFromStore('other');
    release();
    await first;
    expect(service.routes().filter((route) => route.endsWith('/download'))).toEqual([`GET /games/${quiz.id}/download`]);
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
