import { describe, expect, test, vi } from 'vitest';
import { ApiError } from '../../core/api/api-error';
import { createPageTokenStore } from '../../core/api/token-store';
import { ChatApi, chatQrAddress, pathId } from './chat-api';

const SERVICE = 'https://service.tarvelo.example';
const BASE = `${SERVICE}/api/v1`;

function memoryStorage() {
  const values = new Map<string, string>();
  return {
    getItem: (k: string) => values.get(k) ?? null,
    setItem: (k: string, v: string) => void values.set(k, v),
    removeItem: (k: string) => void values.delete(k),
  };
}

function chatApi(answer: () => Response = () => Response.json({ data: [] }), token: string | null = 'tok') {
  const tokens = createPageTokenStore(memoryStorage());
  if (token) void tokens.setToken(token, SERVICE);
  const fetchImpl = vi.fn(async (_url: string, _init?: RequestInit) => answer());
  const api = new ChatApi({ baseUrl: `${BASE}/`, fetchImpl: fetchImpl as never, tokenStore: tokens });
  const sent = () => {
    const [url, init] = fetchImpl.mock.calls[0]!;
    return { url, method: init!.method, headers: init!.headers as Record<string, string>, body: init!.body };
  };
  return { api, sent, fetchImpl };
}

const THEME = {
  primaryColor: '#db2777',
  background: '#0f1117',
  fontScale: 1.15,
  showAvatars: true,
  showQr: false,
  animate: true,
  showTitle: true,
};
const UPDATE = {
  title: 'Юбилей',
  welcome_message: 'Привет',
  moderation: 'manual',
  allow_questions: false,
  max_message_length: 300,
  theme: THEME,
};
const AUTHED = { Authorization: 'Bearer tok' };
const JSON_BODY = { ...AUTHED, 'Content-Type': 'application/json' };

describe('ChatApi requests', () => {
  test.each<[string, (api: ChatApi) => Promise<unknown>, string, string, Record<string, string>, unknown]>([
    ['listSessions', (a) => a.listSessions(), 'GET', '/chat', AUTHED, undefined],
    [
      'createSession',
      (a) => a.createSession({ title: 'Свадьба', moderation: 'manual' }),
      'POST',
      '/chat',
      JSON_BODY,
      { title: 'Свадьба', moderation: 'manual' },
    ],
    ['getSession', (a) => a.getSession(7), 'GET', '/chat/7', AUTHED, undefined],
    [
      'updateSession',
      (a) => a.updateSession(7, { ...UPDATE, extra: 1 } as never),
      'POST',
      '/chat/7?_method=patch',
      JSON_BODY,
      UPDATE,
    ],
    ['setStatus', (a) => a.setStatus(7, 'paused'), 'POST', '/chat/7/status', JSON_BODY, { status: 'paused' }],
    ['listMessages', (a) => a.listMessages(7, 'all'), 'GET', '/chat/7/messages?filter=all', AUTHED, undefined],
    [
      'listMessages, the newest 5000',
      (a) => a.listMessages(7, 'all', 5000),
      'GET',
      '/chat/7/messages?filter=all&limit=5000',
      AUTHED,
      undefined,
    ],
    ['approve', (a) => a.approve(7, 41), 'POST', '/chat/7/messages/41/approve', AUTHED, undefined],
    ['approveShow', (a) => a.approveShow(7, 41), 'POST', '/chat/7/messages/41/approve-show', AUTHED, undefined],
    ['reject', (a) => a.reject(7, 41, 'спам'), 'POST', '/chat/7/messages/41/reject', JSON_BODY, { reason: 'спам' }],
    ['highlight', (a) => a.highlight(7, 41), 'POST', '/chat/7/messages/41/highlight', AUTHED, undefined],
    ['screenWall', (a) => a.screenWall(7), 'POST', '/chat/7/screen/wall', AUTHED, undefined],
    ['screenClear', (a) => a.screenClear(7), 'POST', '/chat/7/screen/clear', AUTHED, undefined],
    ['listParticipants', (a) => a.listParticipants(7), 'GET', '/chat/7/participants', AUTHED, undefined],
    [
      'blockParticipant',
      (a) => a.blockParticipant(7, 3, 'грубость'),
      'POST',
      '/chat/7/participants/3/block',
      JSON_BODY,
      { reason: 'грубость' },
    ],
    [
      'unblockParticipant',
      (a) => a.unblockParticipant(7, 3),
      'POST',
      '/chat/7/participants/3/unblock',
      AUTHED,
      undefined,
    ],
    ['exportCsv', (a) => a.exportCsv(7), 'GET', '/chat/7/export', AUTHED, undefined],
    ['exportPhotos', (a) => a.exportPhotos(7), 'GET', '/chat/7/export/photos', AUTHED, undefined],
    ['card', (a) => a.card('ab12'), 'GET', '/chat/c/ab12', {}, undefined],
    ['feed without an after-id', (a) => a.feed('ab12'), 'GET', '/chat/c/ab12/messages', {}, undefined],
    ['feed after 0', (a) => a.feed('ab12', 0), 'GET', '/chat/c/ab12/messages', {}, undefined],
    ['feed after 55', (a) => a.feed('ab12', 55), 'GET', '/chat/c/ab12/messages?after_id=55', {}, undefined],
    ['the newest 50 of the feed', (a) => a.feed('ab12', 0, 50), 'GET', '/chat/c/ab12/messages?limit=50', {}, undefined],
    [
      'the newest 50 after 55',
      (a) => a.feed('ab12', 55, 50),
      'GET',
      '/chat/c/ab12/messages?after_id=55&limit=50',
      {},
      undefined,
    ],
    ['publicState', (a) => a.publicState('ab12'), 'GET', '/chat/c/ab12/state', {}, undefined],
    [
      'a code with a space, a slash and Cyrillic',
      (a) => a.card('зал 1/б'),
      'GET',
      '/chat/c/%D0%B7%D0%B0%D0%BB%201%2F%D0%B1',
      {},
      undefined,
    ],
  ])('%s', async (_, call, method, path, headers, body) => {
    const { api, sent } = chatApi(() => new Response('{}'));
    await call(api);
    const request = sent();
    expect(request.url).toBe(BASE + path);
    expect(request.method).toBe(method);
    expect(request.headers).toEqual(headers);
    expect(request.body === undefined ? undefined : JSON.parse(String(request.body))).toEqual(body);
  });
});

describe('ChatApi answers and failures', () => {
  test('the exports hand back the bytes untouched, whatever their type', async () => {
    const bytes = new Uint8Array([0x50, 0x4b, 0x03, 0x04, 0xff, 0x00]);
    const { api } = chatApi(() => new Response(bytes, { headers: { 'Content-Type': 'text/plain' } }));
    const blob = await api.exportPhotos(1);
    expect(new Uint8Array(await blob.arrayBuffer())).toEqual(bytes);
  });

  test('without a stored token a moderation call goes bare and the refusal is an ApiError', async () => {
    const { api, sent } = chatApi(() => Response.json({ message: 'Unauthenticated.' }, { status: 401 }), null);
    const failure = await api.listSessions().catch((e: unknown) => e);
    expect(sent().headers).toEqual({});
    expect(failure).toBeInstanceOf(ApiError);
    expect(failure).toMatchObject({ status: 401, message: 'Unauthenticated.' });
  });

  test.each([['5/../../admin'], ['5?x=1'], [-1], [1.5], [Number.NaN], [null], ['']])(
    'the id %j never reaches a path',
    async (id) => {
      const { api, fetchImpl } = chatApi();
      await expect(api.approve(id as never, 1)).rejects.toThrow('Некорректный идентификатор');
      await expect(api.approve(1, id as never)).rejects.toThrow('Некорректный идентификатор');
      await expect(api.blockParticipant(1, id as never, '')).rejects.toThrow('Некорректный идентификатор');
      expect(fetchImpl).not.toHaveBeenCalled();
    },
  );

  test('an id given as digits is written as that number', () => {
    expect(pathId('0042')).toBe('42');
  });

  test('the QR address encodes the code and drops the base address trailing slashes', () => {
    expect(chatQrAddress(`${BASE}//`, 'a b/в')).toBe(`${BASE}/chat/c/a%20b%2F%D0%B2/qr`);
  });
});
