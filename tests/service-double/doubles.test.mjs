// The doubles speak what the pages and a stock Pusher client expect.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startDoubles, TEST_TOKEN } from './doubles.mjs';
import { startPushDouble } from './push-double.mjs';
import { requireWeb } from './web-modules.mjs';
import { until } from '../../web/e2e/support/until.mjs';

const Pusher = requireWeb('pusher-js');

describe('service and push doubles', () => {
  let d;
  const api = (...args) => d.call(...args);

  before(async () => {
    d = await startDoubles({ origins: ['http://127.0.0.1:4173'] });
  });
  after(async () => {
    await d?.close();
  });

  test('a stock Pusher client subscribes a public and an authorised private channel and receives the chat events', async () => {
    const created = await api('POST', '/chat', { title: 'Свадьба', moderation: 'manual' });
    const chat = created.json.data;
    const pusher = new Pusher(d.push.key, {
      wsHost: d.push.host,
      wsPort: d.push.port,
      forceTLS: false,
      enabledTransports: ['ws'],
      disableStats: true,
      cluster: 'double',
      channelAuthorization: {
        endpoint: `${d.service.apiBase}/broadcasting/auth`,
        transport: 'ajax',
        headers: { Authorization: `Bearer ${TEST_TOKEN}` },
      },
    });
    try {
      const events = [];
      const pub = pusher.subscribe(`public-chat.${chat.publicCode}`);
      const priv = pusher.subscribe(`private-chat.moderation.${chat.id}`);
      for (const channel of [pub, priv])
        channel.bind_global((event, data) => events.push([channel.name.split('.')[0], event, data]));
      await until(() => pub.subscribed && priv.subscribed);
      await api('POST', `/chat/${chat.id}/status`, { status: 'live' });
      const guest = await api(
        'POST',
        `/chat/c/${chat.publicCode}/messages`,
        { name: 'Аня', body: 'Горько!' },
        { token: null },
      );
      await api('POST', `/chat/${chat.id}/messages/${guest.json.data.id}/approve`);
      await until(() => events.some(([, e]) => e === 'MessageApprovedPublic'));
      const named = events.filter(([, e]) => !e.startsWith('pusher')).map(([c, e]) => `${c} ${e}`);
      assert.deepEqual(named, [
        'public-chat ChatStatusChanged',
        'private-chat ChatStatusChanged',
        'private-chat MessageCreated',
        'public-chat MessageApprovedPublic',
        'private-chat MessageModerated',
      ]);
      const approved = events.find(([, e]) => e === 'MessageApprovedPublic')[2].message;
      assert.deepEqual(
        [approved.participantName, approved.body, approved.status, approved.isPublic],
        ['Аня', 'Горько!', 'approved', true],
      );
    } finally {
      pusher.disconnect();
    }
  });

  test('a private channel with a signature for another connection is refused', async () => {
    const { default: WebSocket } = { default: requireWeb('ws') };
    const ws = new WebSocket(`ws://${d.push.host}:${d.push.port}/app/${d.push.key}?protocol=7`);
    const frames = [];
    ws.on('message', (raw) => frames.push(JSON.parse(String(raw))));
    await until(() => frames.length > 0);
    const auth = await api('POST', '/broadcasting/auth', {
      channel_name: 'private-chat.moderation.1',
      socket_id: '1.1',
    });
    ws.send(
      JSON.stringify({
        event: 'pusher:subscribe',
        data: { channel: 'private-chat.moderation.1', auth: auth.json.auth },
      }),
    );
    await until(() => frames.some((f) => f.event === 'pusher:subscription_error'));
    ws.close();
  });

  for (const [name, request, status] of [
    ['a moderation call without a token', () => api('GET', '/chat', undefined, { token: null }), 401],
    ['a moderation call with a wrong token', () => api('GET', '/chat', undefined, { token: 'nope' }), 401],
    [
      'channel authorisation without a token',
      () =>
        api(
          'POST',
          '/broadcasting/auth',
          { channel_name: 'private-chat.moderation.1', socket_id: '1.1' },
          { token: null },
        ),
      401,
    ],
    [
      'channel authorisation for a chat that does not exist',
      () => api('POST', '/broadcasting/auth', { channel_name: 'private-chat.moderation.999', socket_id: '1.1' }),
      403,
    ],
    ['an unknown chat', () => api('GET', '/chat/999'), 404],
    ['an unknown public code', () => api('GET', '/chat/c/nope', undefined, { token: null }), 404],
    ['the site QR, asked without a token', () => api('GET', '/chat/site-qr', undefined, { token: null }), 200],
  ]) {
    test(`${name} is answered ${status}`, async () => {
      assert.equal((await request()).status, status);
    });
  }

  test('lists come oldest first, the feed after an id, and the request log records each call', async () => {
    const chat = (await api('POST', '/chat', { title: 'Квиз', moderation: 'off' })).json.data;
    await api('POST', `/chat/${chat.id}/status`, { status: 'live' });
    for (const body of ['раз', 'два', 'три'])
      await api('POST', `/chat/c/${chat.publicCode}/messages`, { name: 'Гость', body }, { token: null });
    const feed = (await api('GET', `/chat/c/${chat.publicCode}/messages`, undefined, { token: null })).json.data;
    assert.deepEqual(
      feed.map((m) => m.body),
      ['раз', 'два', 'три'],
    );
    const after = (
      await api('GET', `/chat/c/${chat.publicCode}/messages?after_id=${feed[0].id}`, undefined, { token: null })
    ).json.data;
    assert.deepEqual(
      after.map((m) => m.body),
      ['два', 'три'],
    );
    assert.equal(d.service.requests('GET', new RegExp(`/chat/c/${chat.publicCode}/messages$`)).length, 2);
    const newest = async (query) =>
      (await api('GET', `/chat/c/${chat.publicCode}/messages?${query}`, undefined, { token: null })).json.data.map(
        (m) => m.body,
      );
    assert.deepEqual(await newest('limit=2'), ['два', 'три']);
    assert.deepEqual(await newest(`after_id=${feed[0].id}&limit=1`), ['три']);
    assert.deepEqual(await newest('limit=x'), ['раз', 'два', 'три']);
  });

  test('a flood writes its messages over its time, and the moderation queue gives the newest within a limit', async () => {
    const chat = (await api('POST', '/chat', { title: 'Поток', moderation: 'manual' })).json.data;
    const flood = await d.service.guestFlood(chat.publicCode, { perSecond: 400, seconds: 0.5 });
    assert.equal(flood.written, 200);
    assert.equal(
      flood.lastId,
      Math.max(...(await api('GET', `/chat/${chat.id}/messages?filter=all`)).json.data.map((m) => m.id)),
    );
    assert.ok(flood.ms >= 500, `written over ${flood.ms} ms`);
    const queue = async (query) =>
      (await api('GET', `/chat/${chat.id}/messages?filter=all${query}`)).json.data.map((m) => m.body);
    assert.equal((await queue('')).length, 200);
    assert.deepEqual(await queue('&limit=3'), ['Сообщение 197', 'Сообщение 198', 'Сообщение 199']);
    for (const unread of ['&limit=0', '&limit=-2', '&limit=x']) assert.equal((await queue(unread)).length, 200);
  });

  test('CORS answers only the allowed origins, preflight included', async () => {
    const allowed = await api('GET', '/chat', undefined, { origin: 'http://127.0.0.1:4173' });
    assert.equal(allowed.headers.get('access-control-allow-origin'), 'http://127.0.0.1:4173');
    const stranger = await api('GET', '/chat', undefined, { origin: 'https://evil.example' });
    assert.equal(stranger.headers.get('access-control-allow-origin'), null);
    const preflight = await fetch(`${d.service.apiBase}/chat`, {
      method: 'OPTIONS',
      headers: { Origin: 'tarvelo://localhost' },
    });
    assert.equal(preflight.headers.get('access-control-allow-headers'), 'Authorization, Content-Type');
  });

  test('a switched failure answers its error once, then the route works again', async () => {
    d.service.fail('GET', /^\/chat$/, 503, 'Сервис на обслуживании', { once: true });
    const failed = await api('GET', '/chat');
    assert.deepEqual([failed.status, failed.json.message], [503, 'Сервис на обслуживании']);
    assert.equal((await api('GET', '/chat')).status, 200);
  });

  test('the push route delivers to subscribers only', async () => {
    const answer = await fetch(`${d.push.origin}/__push/events`, {
      method: 'POST',
      body: JSON.stringify({ channel: 'public-chat.nobody', event: 'X', data: {} }),
    });
    assert.deepEqual(await answer.json(), { delivered: 0 });
  });
});

describe('the push double under a stock Pusher client', () => {
  let push;
  const clients = [];
  const connect = (options = {}) => {
    const pusher = new Pusher(push.key, {
      wsHost: push.host,
      wsPort: push.port,
      forceTLS: false,
      enabledTransports: ['ws'],
      disableStats: true,
      cluster: 'double',
      ...options,
    });
    clients.push(pusher);
    return pusher;
  };
  const connected = (pusher) => until(() => pusher.connection.state === 'connected' && pusher.connection.socket_id);
  const pingsFrom = (socketId) =>
    push.received.filter((f) => f.socketId === socketId && f.event === 'pusher:ping').length;

  before(async () => {
    push = await startPushDouble({ activityTimeout: 1 });
  });
  after(async () => {
    for (const pusher of clients) pusher.disconnect();
    await push?.close();
  });

  test('the handshake carries protocol 7; a client without it is refused with 4007', async () => {
    await connected(connect());
    assert.equal(push.handshakes.at(-1).protocol, '7');
    assert.equal(push.handshakes.at(-1).client, 'js');
    const WebSocket = requireWeb('ws');
    const ws = new WebSocket(`ws://${push.host}:${push.port}/app/${push.key}`);
    const closed = new Promise((resolve) => ws.on('close', resolve));
    const frames = [];
    ws.on('message', (raw) => frames.push(JSON.parse(String(raw))));
    assert.equal(await closed, 4007);
    assert.deepEqual(
      frames.map((f) => [f.event, f.data.code]),
      [['pusher:error', 4007]],
    );
  });

  test('the announced activity timeout makes the client ping, and each ping is answered', async () => {
    const pusher = connect();
    const socketId = await connected(pusher);
    await until(() => pingsFrom(socketId) >= 2);
    assert.equal(pusher.connection.socket_id, socketId);
  });

  test('a silent service leaves a ping unanswered and the client reconnects', async () => {
    const pusher = connect({ pongTimeout: 1000 });
    const socketId = await connected(pusher);
    push.setSilent(true);
    try {
      await until(() => pingsFrom(socketId) >= 1 && pusher.connection.socket_id !== socketId);
    } finally {
      push.setSilent(false);
    }
    await connected(pusher);
  });

  for (const [code, expected] of [
    [4001, 'disconnected'],
    [4100, 'reconnected'],
    [4200, 'reconnected'],
    [null, 'kept'],
    [4301, 'kept'],
  ]) {
    test(`an error with code ${code} leaves the client ${expected}`, async () => {
      const pusher = connect();
      const socketId = await connected(pusher);
      const errors = [];
      pusher.connection.bind('error', (error) => errors.push(error));
      push.sendError(code);
      if (expected === 'disconnected') await until(() => pusher.connection.state === 'disconnected');
      if (expected === 'reconnected')
        await until(() => pusher.connection.state === 'connected' && pusher.connection.socket_id !== socketId);
      if (expected === 'kept') {
        await until(() => errors.length > 0);
        assert.deepEqual([pusher.connection.state, pusher.connection.socket_id], ['connected', socketId]);
      }
      pusher.disconnect();
    });
  }

  test('refused connections are asked again once the refusal ends', async () => {
    push.refuseConnections(4100);
    const pusher = connect();
    const asked = push.handshakes.length;
    try {
      await until(() => push.handshakes.length >= asked + 2);
    } finally {
      push.refuseConnections(null);
    }
    await connected(pusher);
  });
});
