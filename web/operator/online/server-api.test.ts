import { describe, expect, test, vi } from 'vitest';
import { ApiError } from '../../core/api/api-error';
import { createPageTokenStore } from '../../core/api/token-store';
import { platformOf, ServerApi } from './server-api';

const BASE = 'https://service.tarvelo.example/api/v1';
const ORIGIN = 'https://service.tarvelo.example';

test.each<[string, string]>([
  ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit', 'macos'],
  ['Mozilla/5.0 (Windows NT 10.0; Win64; x64)', 'windows'],
  ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15', 'linux'],
  ['Mozilla/5.0 (Mac; Windows; Linux)', 'macos'],
  ['Mozilla/5.0 (Windows; Linux)', 'windows'],
  ['curl/8', 'unknown'],
])('the platform of %j is %s', (agent, platform) => {
  expect(platformOf(agent)).toBe(platform);
});

type Answer = Response | (() => Response | Promise<Response>);
const json = (value: unknown, status = 200) =>
  new Response(JSON.stringify(value), { status, headers: { 'Content-Type': 'application/json' } });

function serverApi(answers: Answer[]) {
  const values = new Map<string, string>();
  const storage = {
    getItem: (k: string) => values.get(k) ?? null,
    setItem: (k: string, v: string) => void values.set(k, v),
    removeItem: (k: string) => void values.delete(k),
  };
  const tokens = createPageTokenStore(storage);
  const calls: { url: string; init: RequestInit }[] = [];
  const fetchImpl = vi.fn(async (url: string, init: RequestInit) => {
    calls.push({ url, init });
    const next = answers.shift();
    if (!next) throw new TypeError('Failed to fetch');
    return typeof next === 'function' ? next() : next;
  });
  let device = 0;
  const api = new ServerApi({
    baseUrl: BASE,
    fetchImpl: fetchImpl as never,
    tokenStore: tokens,
    deviceId: { get: async () => `dev-${(device += 1)}` },
    userAgent: 'Mozilla/5.0 (X11; Linux x86_64)',
  });
  return { api, calls, tokens, body: (i: number) => JSON.parse(String(calls[i]!.init.body)) };
}

const user = { name: 'Анна', email: 'anna@example.org' };

describe('ServerApi account', () => {
  test('login sends the device, platform and version, stores the token and gives the user', async () => {
    const { api, body, tokens } = serverApi([
      json({ data: { token: 'tok-1', user } }),
      json({ data: { token: 'tok-2', user } }),
    ]);
    expect(await api.login('anna@example.org', 'secret')).toEqual(user);
    expect(body(0)).toEqual({
      email: 'anna@example.org',
      password: 'secret',
      device_uid: 'dev-1',
      platform: 'linux',
      host_version: '0.8.6',
    });
    expect(await tokens.getToken(ORIGIN)).toBe('tok-1');
    await api.register('Анна', 'anna@example.org', 'secret');
    expect(body(1)).toMatchObject({ name: 'Анна', device_uid: 'dev-2' });
    expect(await api.isAuthenticated()).toBe(true);
  });

  test.each<[string, unknown]>([
    ['no data', { user }],
    ['a numeric token', { data: { token: 42, user } }],
    ['a null token', { data: { token: null, user } }],
    ['an empty token', { data: { token: '', user } }],
    ['a user whose name is a number', { data: { token: 'tok', user: { name: 7, email: 'a@b' } } }],
    ['no user', { data: { token: 'tok' } }],
  ])('an answer with %s is refused and stores nothing', async (_, answer) => {
    const { api, tokens } = serverApi([json(answer)]);
    await expect(api.login('a@b', 'p')).rejects.toBeInstanceOf(ApiError);
    expect(await tokens.getToken(ORIGIN)).toBeNull();
    expect(await api.isAuthenticated()).toBe(false);
  });

  test('a refused login gives the service message and keeps the earlier token', async () => {
    const { api, tokens } = serverApi([json({ message: 'Неверный пароль' }, 401)]);
    await tokens.setToken('old', ORIGIN);
    await expect(api.login('a@b', 'p')).rejects.toMatchObject({ message: 'Неверный пароль', status: 401 });
    expect(await tokens.getToken(ORIGIN)).toBe('old');
  });

  test.each<[string, Answer[]]>([
    ['the service accepts', [new Response(null, { status: 204 })]],
    ['the service fails', [new Response('oops', { status: 500 })]],
    ['the service is down', []],
  ])('logout clears the token when %s', async (_, answers) => {
    const { api, tokens, calls } = serverApi(answers);
    await tokens.setToken('tok', ORIGIN);
    await expect(api.logout()).resolves.toBeUndefined();
    expect(calls[0]!.init.headers).toMatchObject({ Authorization: 'Bearer tok' });
    expect(await tokens.getToken(ORIGIN)).toBeNull();
  });

  test('me asks with the token and reads the user', async () => {
    const { api, tokens, calls } = serverApi([json({ data: user })]);
    await tokens.setToken('tok', ORIGIN);
    expect(await api.me()).toEqual(user);
    expect(calls[0]).toMatchObject({ url: `${BASE}/me`, init: { headers: { Authorization: 'Bearer tok' } } });
  });
});

describe('ServerApi catalog and download', () => {
  const quiz = { id: 'q', name: 'Квиз', price: { free: true } };

  test('listGames keeps the records it can read', async () => {
    const { api } = serverApi([json({ data: [quiz, { id: 'broken' }, null] })]);
    expect((await api.listGames()).map((g) => g.id)).toEqual(['q']);
  });

  test('a catalog longer than a page can draw is cut at 1000 games', async () => {
    const many = Array.from({ length: 1500 }, (_, i) => ({ ...quiz, id: `g${i}` }));
    const { api } = serverApi([json({ data: many })]);
    const games = await api.listGames();
    expect([games.length, games.at(-1)?.id]).toEqual([1000, 'g999']);
  });

  test('a catalog answer that is no list is an error, not an empty store', async () => {
    const { api } = serverApi([json({ data: { games: [] } })]);
    await expect(api.listGames()).rejects.toBeInstanceOf(ApiError);
  });

  test('getGame encodes the id, gives none on 404 and passes other failures on', async () => {
    const { api, calls } = serverApi([json({ data: quiz }), json({ message: 'нет' }, 404), json({}, 500)]);
    expect((await api.getGame('a/b c'))?.id).toBe('q');
    expect(calls[0]!.url).toBe(`${BASE}/catalog/a%2Fb%20c`);
    expect(await api.getGame('gone')).toBeNull();
    await expect(api.getGame('x')).rejects.toMatchObject({ status: 500, message: 'Ошибка сервера (500)' });
  });

  test('the download grant names the API root and the token only of its own origin', async () => {
    const { api, tokens } = serverApi([]);
    expect(await api.downloadGrant()).toEqual({ apiBase: BASE, token: '' });
    await tokens.setToken('tok', 'https://elsewhere.example');
    expect((await api.downloadGrant()).token).toBe('');
    await tokens.setToken('tok', ORIGIN);
    expect(await api.downloadGrant()).toEqual({ apiBase: BASE, token: 'tok' });
  });
});
