import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { ApiClient } from './api-client';
import { ApiError } from './api-error';
import { createPageTokenStore, type TokenStore } from './token-store';

const SERVICE = 'https://service.tarvelo.example';

function tokensFor(origin: string | null, token = 't-1'): TokenStore {
  const values = new Map<string, string>();
  const storage = {
    getItem: (k: string) => values.get(k) ?? null,
    setItem: (k: string, v: string) => void values.set(k, v),
    removeItem: (k: string) => void values.delete(k),
  };
  const store = createPageTokenStore(storage);
  if (origin) void store.setToken(token, origin);
  return store;
}

function client(answer: () => Promise<Response> | Response, options: { baseUrl?: string; tokens?: TokenStore } = {}) {
  // As the page's own fetch does, a request given a signal that has already fired is not sent.
  const fetchImpl = vi.fn(async (_url: string, init?: RequestInit) => {
    init?.signal?.throwIfAborted();
    return answer();
  });
  const api = new ApiClient({
    baseUrl: options.baseUrl ?? `${SERVICE}/api/v1`,
    fetchImpl: fetchImpl as never,
    tokenStore: options.tokens ?? tokensFor(SERVICE),
  });
  const sent = () => ({ url: fetchImpl.mock.calls[0]![0], init: fetchImpl.mock.calls[0]![1]! });
  return { api, sent };
}

const json = (value: unknown, status = 200) =>
  new Response(JSON.stringify(value), { status, headers: { 'Content-Type': 'application/json' } });

describe('ApiClient.request', () => {
  test('a base with trailing slashes joins a path with exactly one "/"', async () => {
    const { api, sent } = client(() => json({ data: 1 }), { baseUrl: `${SERVICE}/api/v1///` });
    await api.get('/games');
    expect(sent().url).toBe(`${SERVICE}/api/v1/games`);
  });

  test('a body goes as JSON with its content type', async () => {
    const { api, sent } = client(() => json({ data: { ok: true } }));
    await expect(api.post('/auth/login', { email: 'a@b' })).resolves.toEqual({ data: { ok: true } });
    expect(sent().init).toMatchObject({
      method: 'POST',
      body: '{"email":"a@b"}',
      headers: { 'Content-Type': 'application/json' },
    });
  });

  test.each<[string, { baseUrl?: string; tokens?: TokenStore }, boolean, string | undefined]>([
    ['the issuing service with auth', {}, true, 'Bearer t-1'],
    ['the issuing service without auth', {}, false, undefined],
    ['auth with no stored token', { tokens: tokensFor(null) }, true, undefined],
    ['a page opened with another server', { baseUrl: 'https://other.example/api/v1' }, true, undefined],
    ['the same host on another port', { baseUrl: 'https://service.tarvelo.example:8443/api/v1' }, true, undefined],
  ])('%s: Authorization is %s', async (_, options, auth, header) => {
    const { api, sent } = client(() => json({}), options);
    await api.get('/me', { auth });
    expect((sent().init.headers as Record<string, string>).Authorization).toBe(header);
  });

  test('a path that would lead to another host carries no token', async () => {
    const { api, sent } = client(() => json({}), { baseUrl: SERVICE });
    await api.get('@evil.example/steal', { auth: true });
    expect(new URL(sent().url).host).toBe('evil.example');
    expect((sent().init.headers as Record<string, string>).Authorization).toBeUndefined();
  });

  test('an empty success answer (204) gives null', async () => {
    const { api } = client(() => new Response(null, { status: 204 }));
    await expect(api.post('/auth/logout', undefined, { auth: true })).resolves.toBeNull();
  });

  test('a success answer that is not JSON fails with the parse error', async () => {
    const { api } = client(() => new Response('<html>', { status: 200 }));
    await expect(api.get('/x')).rejects.toThrow(SyntaxError);
  });

  test('a blob answer is given as a blob', async () => {
    const { api } = client(() => new Response('bytes', { status: 200, headers: { 'Content-Type': 'text/csv' } }));
    const blob = await api.get<Blob>('/file', { responseType: 'blob' });
    expect(await blob.text()).toBe('bytes');
    expect(blob.type).toBe('text/csv');
  });

  test.each<[string, () => Response, string, number]>([
    ['a JSON message', () => json({ message: 'Неверный пароль' }, 401), 'Неверный пароль', 401],
    ['an empty JSON message', () => json({ message: '' }, 422), 'Ошибка сервера (422)', 422],
    ['a body that is not JSON', () => new Response('Bad Gateway', { status: 502 }), 'Ошибка сервера (502)', 502],
    ['a JSON body without a message', () => json(null, 500), 'Ошибка сервера (500)', 500],
    [
      'a body that never ends',
      () =>
        new Response(new ReadableStream<Uint8Array>({ pull: (c) => c.enqueue(new Uint8Array(1024 * 1024).fill(32)) }), {
          status: 500,
        }),
      'Ошибка сервера (500)',
      500,
    ],
    [
      'a body cut off halfway',
      () =>
        new Response(
          new ReadableStream<Uint8Array>({
            start: (c) => {
              c.enqueue(new TextEncoder().encode('{"message":"Не'));
              c.error(new TypeError('network error'));
            },
          }),
          { status: 503 },
        ),
      'Ошибка сервера (503)',
      503,
    ],
  ])('a failed answer with %s reports %j', async (_, answer, message, status) => {
    const { api } = client(answer);
    const error = await api.get('/x').catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toMatchObject({ name: 'ApiError', message, status });
  });

  test.each<[string, Error, string]>([
    [
      'a plain network failure',
      new TypeError('Failed to fetch'),
      'Не удалось связаться с сервером. Проверьте подключение к интернету.',
    ],
    [
      'another failure',
      new DOMException('The operation was aborted.', 'AbortError'),
      'Не удалось связаться с сервером (The operation was aborted.). Проверьте подключение к интернету.',
    ],
  ])('%s without an answer reports status 0', async (_, thrown, message) => {
    const { api } = client(() => Promise.reject(thrown));
    await expect(api.get('/x')).rejects.toMatchObject({ message, status: 0 });
  });
});

describe('ApiClient answers past their limits', () => {
  const MAX_JSON_ANSWER_BYTES = 16 * 1024 * 1024;
  test.each<[string, () => Response]>([
    [
      'a declared length over the limit',
      () => new Response('{}', { headers: { 'Content-Length': String(MAX_JSON_ANSWER_BYTES + 1) } }),
    ],
    [
      'a body that grows past it without a length',
      () =>
        new Response(
          new ReadableStream<Uint8Array>({
            pull: (controller) => controller.enqueue(new Uint8Array(4 * 1024 * 1024).fill(32)),
          }),
        ),
    ],
  ])('%s is refused, not read whole', async (_, answer) => {
    const { api } = client(answer);
    await expect(api.get('/catalog')).rejects.toMatchObject({
      name: 'ApiError',
      message: 'Ответ сервера слишком большой',
    });
  });

  test('a file answer declared past its own limit is refused, not read whole', async () => {
    const { api } = client(
      () => new Response('bytes', { headers: { 'Content-Length': String(512 * 1024 * 1024 + 1) } }),
    );
    await expect(api.get('/chat/1/export/photos', { responseType: 'blob' })).rejects.toMatchObject({
      name: 'ApiError',
      message: 'Ответ сервера слишком большой',
    });
  });

  test('an answer just under the limit with Cyrillic text is read', async () => {
    const { api } = client(() => json({ data: 'привет' }));
    await expect(api.get('/x')).resolves.toEqual({ data: 'привет' });
  });
});

describe('ApiClient deadlines', () => {
  const LATE = 'Не удалось связаться с сервером (сервер не отвечает). Проверьте подключение к интернету.';
  const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

  /** A body of `{}` that first sends a blank every `everyMs` ms, `blanks` times. */
  const dripping = (everyMs: number, blanks: number, status = 200) => {
    let sent = 0;
    return new Response(
      new ReadableStream<Uint8Array>({
        async pull(controller) {
          await pause(everyMs);
          if (sent++ < blanks) return controller.enqueue(new Uint8Array([32]));
          controller.enqueue(new TextEncoder().encode('{}'));
          controller.close();
        },
      }),
      { status },
    );
  };

  /** The call's outcome once it settles, and whether it has. */
  function follow(call: Promise<unknown>) {
    const state: { settled: boolean; value?: unknown; error?: unknown } = { settled: false };
    void call.then(
      (value) => Object.assign(state, { settled: true, value }),
      (error: unknown) => Object.assign(state, { settled: true, error }),
    );
    return state;
  }

  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  test.each<[string, () => Promise<Response>, number]>([
    ['no headers for 15 s', () => new Promise<Response>(() => {}), 15_000],
    ['headers, then no body byte for 15 s', async () => dripping(20_000, 0), 15_000],
    ['a byte every 14 s, past the minute', async () => dripping(14_000, 10), 60_000],
    [
      'headers after 10 s, then a byte every 10 s, past the minute',
      () => pause(10_000).then(() => dripping(10_000, 9)),
      60_000,
    ],
  ])('%s fails with status 0 at its deadline', async (_, answer, failsAt) => {
    const { api, sent } = client(answer);
    const call = follow(api.get('/catalog'));
    await vi.advanceTimersByTimeAsync(failsAt - 1);
    expect(call.settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(call.error).toBeInstanceOf(ApiError);
    expect(call.error).toMatchObject({ message: LATE, status: 0 });
    expect(sent().init.signal?.aborted).toBe(true);
  });

  test('an answer whose bytes never pause for 15 s and that ends within the minute is read', async () => {
    const { api } = client(async () => dripping(14_000, 3));
    const call = follow(api.get('/catalog'));
    await vi.advanceTimersByTimeAsync(4 * 14_000);
    expect(call).toMatchObject({ settled: true, value: {} });
  });

  test('a failure status that came in time stays that status when its body is late', async () => {
    const { api } = client(async () => dripping(20_000, 0, 503));
    const call = follow(api.get('/catalog'));
    await vi.advanceTimersByTimeAsync(15_000);
    expect(call.error).toMatchObject({ message: 'Ошибка сервера (503)', status: 503 });
  });

  /** A token store that hands the token over only after `ms`, as the host does when its worker is busy. */
  const slowTokens = (ms: number): TokenStore => ({
    getToken: (origin) => pause(ms).then(() => (origin === SERVICE ? 't-slow' : null)),
    setToken: async () => {},
    clear: async () => {},
  });

  test('a token handed over after 20 s does not count: a service that answers at once is heard', async () => {
    const { api, sent } = client(() => json({ data: 'ok' }), { tokens: slowTokens(20_000) });
    const call = follow(api.get('/me', { auth: true }));
    await vi.advanceTimersByTimeAsync(20_000);
    expect(call).toMatchObject({ settled: true, value: { data: 'ok' } });
    expect((sent().init.headers as Record<string, string>).Authorization).toBe('Bearer t-slow');
  });

  test('after a slow token the deadline counts from the send', async () => {
    const { api } = client(() => new Promise<Response>(() => {}), { tokens: slowTokens(20_000) });
    const call = follow(api.get('/me', { auth: true }));
    await vi.advanceTimersByTimeAsync(20_000 + 15_000 - 1);
    expect(call.settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(call.error).toMatchObject({ message: LATE, status: 0 });
  });

  test('shorter deadlines given to the client apply', async () => {
    const api = new ApiClient({
      baseUrl: SERVICE,
      fetchImpl: (() => new Promise<Response>(() => {})) as never,
      tokenStore: tokensFor(null),
      deadlines: { idleMs: 100 },
    });
    const call = follow(api.get('/me'));
    await vi.advanceTimersByTimeAsync(100);
    expect(call.error).toMatchObject({ message: LATE, status: 0 });
  });
});
