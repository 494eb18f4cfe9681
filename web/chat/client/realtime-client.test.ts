import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { ChatMessage, ChatScreenState } from './chat-records';
import { APP_VERSION } from '../../core/version';
import {
  MAX_FRAME_CHARS,
  RealtimeChatClient,
  type RealtimeChatConfig,
  type RealtimeChatHandlers,
  type SocketLike,
} from './realtime-client';

class FakeSocket implements SocketLike {
  readyState = 0;
  onopen: SocketLike['onopen'] = null;
  onmessage: SocketLike['onmessage'] = null;
  onerror: SocketLike['onerror'] = null;
  onclose: SocketLike['onclose'] = null;
  sent: unknown[] = [];
  closed = false;
  constructor(readonly url: string) {}
  send(data: string) {
    this.sent.push(JSON.parse(data));
  }
  close() {
    this.closed = true;
    this.readyState = 3;
  }
  open() {
    this.readyState = 1;
    this.onopen?.({});
  }
  receive(frame: unknown) {
    this.onmessage?.({ data: typeof frame === 'string' ? frame : JSON.stringify(frame) });
  }
  fail({ error = true, close = true, code = 1006 } = {}) {
    this.readyState = 3;
    if (error) this.onerror?.({});
    if (close) this.onclose?.({ code });
  }
}

const CONFIG: RealtimeChatConfig = {
  host: 'push.test',
  port: 6001,
  scheme: 'http',
  key: 'k'.repeat(32),
  authEndpoint: 'https://svc.test/api/v1/broadcasting/auth',
};
const message = (id: number, extra: Partial<ChatMessage> = {}): ChatMessage => ({
  id,
  status: 'approved',
  isPublic: true,
  body: `m${id}`,
  createdAt: '2026-01-01T00:00:00Z',
  ...extra,
});
const screen = (revision: number, mode = 'wall'): ChatScreenState => ({ mode, revision, payload: null });
const established = (id = '123.456') => ({
  event: 'pusher:connection_established',
  data: JSON.stringify({ socket_id: id, activity_timeout: 120 }),
});

function setup({
  config = CONFIG as RealtimeChatConfig | null,
  authAnswer = async () => Response.json({ auth: 'k:sig' }),
  keepPushed = 100,
  shedPerSecond = undefined as number | undefined,
} = {}) {
  const sockets: FakeSocket[] = [];
  const calls: Array<[string, unknown]> = [];
  const handlers: RealtimeChatHandlers = {
    onScreen: (s) => calls.push(['screen', s.revision]),
    onStatusChanged: (s) => calls.push(['status', s]),
    onPublicMessage: (m) => calls.push(['public', m.id]),
    onModerationMessage: (m) => calls.push(['moderation', m.id]),
    onConnectionState: (s) => calls.push(['state', s]),
  };
  const fetchImpl = vi.fn(async (_url: string, _init?: RequestInit) => authAnswer());
  const frames: Array<() => void> = [];
  const client = new RealtimeChatClient({
    handlers,
    createSocket: (url) => {
      const socket = new FakeSocket(url);
      sockets.push(socket);
      return socket;
    },
    fetchImpl: fetchImpl as never,
    keepPushed,
    nextFrame: (run) => frames.push(run),
    shedPerSecond,
  });
  client.configure(config);
  const of = (kind: string) => calls.filter(([k]) => k === kind).map(([, v]) => v);
  /** The page draws its next frame. */
  const drawFrame = () => frames.splice(0).forEach((run) => run());
  return { client, sockets, calls, of, fetchImpl, drawFrame, frames, last: () => sockets.at(-1)! };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('socket address', () => {
  const query = `?protocol=7&client=tarvelo-js&version=${APP_VERSION}`;
  test.each<[RealtimeChatConfig | null, string]>([
    [null, ''],
    [{ host: 'H', port: 443, scheme: 'https', key: 'abc' }, `wss://H:443/app/abc${query}`],
    [{ host: 'H', port: 0, scheme: 'https', key: 'abc' }, `wss://H/app/abc${query}`],
    [{ host: 'H', scheme: 'http', key: 'abc', path: '/x' }, `ws://H/app/abc/x${query}`],
    [{ host: 'H', port: 6001, scheme: 'wss', key: 'abc' }, `ws://H:6001/app/abc${query}`],
  ])('%j gives %s', (config, url) => {
    const client = new RealtimeChatClient();
    client.configure(config);
    expect(client.wsUrl()).toBe(url);
  });
});

describe('refusals by the service', () => {
  const errorFrame = (code: unknown) => ({ event: 'pusher:error', data: { code, message: 'refused' } });
  type Sent = 'frame' | 'close';
  const refuse = (socket: FakeSocket, how: Sent, code: number) =>
    how === 'frame' ? socket.receive(errorFrame(code)) : socket.fail({ error: false, code });

  test.each<[Sent, number]>([
    ['frame', 4001],
    ['close', 4099],
    ['frame', 4000],
  ])('an error %s with %i ends the attempts; the indicator says offline and the poll runs on', async (how, code) => {
    const t = setup();
    const feed = vi.fn(async () => ({ data: [] as ChatMessage[] }));
    t.client.setPublicCode('ABC');
    t.client.setPoller({ feed, publicState: async () => ({ data: screen(0) }) });
    t.client.start();
    t.last().open();
    t.last().receive(established());
    refuse(t.last(), how, code);
    expect(t.of('state').at(-1)).toBe('offline');
    expect(t.sockets[0]!.closed).toBe(true);
    const polls = feed.mock.calls.length;
    await vi.advanceTimersByTimeAsync(120_000);
    expect(t.sockets).toHaveLength(1);
    expect(t.of('state').at(-1)).toBe('offline');
    expect(feed.mock.calls.length).toBeGreaterThan(polls);
    t.client.stop();
  });

  test.each<[Sent, number]>([
    ['frame', 4100],
    ['close', 4199],
  ])('an error %s with %i reconnects after a wait that grows although each socket opened', async (how, code) => {
    const t = setup();
    t.client.start();
    const waits: number[] = [];
    for (let i = 0; i < 4; i++) {
      t.last().open();
      const before = t.sockets.length;
      refuse(t.last(), how, code);
      const started = Date.now();
      while (t.sockets.length === before) await vi.advanceTimersByTimeAsync(1000);
      waits.push(Date.now() - started);
    }
    expect(waits).toEqual([2000, 4000, 8000, 15000]);
    t.client.stop();
  });

  test('an established connection told 42xx reconnects at once; one refused while opening waits', async () => {
    const t = setup();
    t.client.start();
    t.last().open();
    t.last().receive(established());
    t.last().receive(errorFrame(4200));
    expect(t.sockets).toHaveLength(2);
    t.last().open();
    t.last().fail({ error: false, code: 4299 });
    expect(t.sockets).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(2000);
    expect(t.sockets).toHaveLength(3);
    t.client.stop();
  });

  test.each<[string, unknown]>([
    ['no code', { event: 'pusher:error', data: { message: 'Over quota' } }],
    ['a null code', errorFrame(null)],
    ['a code outside the ranges', errorFrame(4301)],
    ['a code as text', errorFrame('4001')],
    ['a text data with a code', { event: 'pusher:error', data: JSON.stringify({ code: 1006 }) }],
  ])('an error with %s leaves the connection alone', (_, frame) => {
    const t = setup();
    t.client.start();
    t.last().open();
    t.last().receive(established());
    t.last().receive(frame);
    expect([t.sockets.length, t.last().closed, t.of('state').at(-1)]).toEqual([1, false, 'online']);
    t.client.stop();
  });

  test('a later start tries again after a refusal', () => {
    const t = setup();
    t.client.start();
    t.last().open();
    t.last().receive(errorFrame(4003));
    t.client.start();
    expect(t.sockets).toHaveLength(2);
    t.client.stop();
  });
});

describe('liveness', () => {
  const pings = (socket: FakeSocket) =>
    socket.sent.filter((f) => (f as { event?: string }).event === 'pusher:ping').length;
  const withTimeout = (seconds: unknown) => ({
    event: 'pusher:connection_established',
    data: JSON.stringify({ socket_id: '1.2', activity_timeout: seconds }),
  });

  test("a ping after the service's activity timeout of silence; a pong keeps the socket", async () => {
    const t = setup();
    t.client.start();
    t.last().open();
    t.last().receive(withTimeout(10));
    await vi.advanceTimersByTimeAsync(9999);
    expect(pings(t.last())).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(pings(t.last())).toBe(1);
    await vi.advanceTimersByTimeAsync(29_000);
    t.last().receive({ event: 'pusher:pong', data: {} });
    await vi.advanceTimersByTimeAsync(9_999);
    expect([pings(t.last()), t.last().closed, t.sockets.length]).toEqual([1, false, 1]);
    await vi.advanceTimersByTimeAsync(1);
    expect(pings(t.last())).toBe(2);
    t.client.stop();
  });

  test('no pong within 30 s drops the socket, says so and reconnects', async () => {
    const t = setup();
    t.client.start();
    t.last().open();
    t.last().receive(withTimeout(10));
    await vi.advanceTimersByTimeAsync(10_000 + 29_999);
    expect(t.of('state').at(-1)).toBe('online');
    await vi.advanceTimersByTimeAsync(1);
    expect([t.sockets[0]!.closed, t.of('state').at(-1)]).toEqual([true, 'reconnecting']);
    await vi.advanceTimersByTimeAsync(2000);
    expect(t.sockets).toHaveLength(2);
    t.client.stop();
  });

  test('an old socket that failed without a close never pings or drops the next one', async () => {
    const t = setup();
    t.client.start();
    t.last().open();
    t.last().receive(withTimeout(1));
    await vi.advanceTimersByTimeAsync(1000);
    t.last().fail({ close: false });
    await vi.advanceTimersByTimeAsync(2000);
    expect(t.sockets).toHaveLength(2);
    t.last().open();
    t.last().receive(established());
    await vi.advanceTimersByTimeAsync(60_000);
    expect([t.sockets.length, t.sockets[1]!.closed, pings(t.sockets[1]!)]).toEqual([2, false, 0]);
    t.client.stop();
  });

  test('any frame counts as activity and puts the ping off', async () => {
    const t = setup();
    t.client.start();
    t.last().open();
    t.last().receive(withTimeout(10));
    await vi.advanceTimersByTimeAsync(9000);
    t.last().receive('not json');
    await vi.advanceTimersByTimeAsync(9000);
    expect(pings(t.last())).toBe(0);
    t.client.stop();
  });

  test('a steady stream of frames holds the ping off; it comes the timeout after the last frame', async () => {
    const t = setup();
    t.client.start();
    t.last().open();
    t.last().receive(withTimeout(10));
    for (let second = 0; second < 45; second += 1) {
      await vi.advanceTimersByTimeAsync(997);
      t.last().receive({ event: 'MessageCreated', channel: 'private-chat.moderation.1', data: '{}' });
    }
    await vi.advanceTimersByTimeAsync(9_999);
    expect(pings(t.last())).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(pings(t.last())).toBe(1);
    await vi.advanceTimersByTimeAsync(29_999);
    expect(t.last().closed).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect([t.last().closed, t.of('state').at(-1)]).toEqual([true, 'reconnecting']);
    t.client.stop();
  });

  test.each<[unknown, number]>([
    [undefined, 120_000],
    [0, 120_000],
    ['30', 120_000],
    [0.001, 1000],
    [30, 30_000],
    [600, 120_000],
  ])('an announced activity timeout of %j pings after %i ms', async (seconds, ms) => {
    const t = setup();
    t.client.start();
    t.last().open();
    t.last().receive(withTimeout(seconds));
    await vi.advanceTimersByTimeAsync(ms - 1);
    expect(pings(t.last())).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(pings(t.last())).toBe(1);
    t.client.stop();
  });
});

describe('reconnection', () => {
  const waits = async (t: ReturnType<typeof setup>, count: number, failure: { error?: boolean; close?: boolean }) => {
    const seen: number[] = [];
    for (let i = 0; i < count; i++) {
      const before = t.sockets.length;
      t.last().fail(failure);
      const started = Date.now();
      while (t.sockets.length === before) await vi.advanceTimersByTimeAsync(1000);
      seen.push(Date.now() - started);
    }
    return seen;
  };

  test.each([
    ['one report per failure', { error: false }, [2000, 4000, 8000, 15000, 15000, 15000]],
    ['an error and a close count as two failures', {}, [2000, 8000, 15000, 15000]],
  ])('%s', async (_, failure, expected) => {
    const t = setup();
    t.client.start();
    expect(await waits(t, expected.length, failure)).toEqual(expected);
  });

  test('an open sets the count back, so the next failure waits 2 s again', async () => {
    const t = setup();
    t.client.start();
    await waits(t, 3, { error: false });
    t.last().open();
    expect(await waits(t, 1, { error: false })).toEqual([2000]);
  });

  test('without a WebSocket in the page the attempt fails and retries go on', async () => {
    const client = new RealtimeChatClient({
      createSocket: () => {
        throw new Error('WebSocket недоступен');
      },
    });
    const states: string[] = [];
    const spy = vi.spyOn(globalThis, 'setTimeout');
    (client as unknown as { handlers: RealtimeChatHandlers }).handlers.onConnectionState = (s) => states.push(s);
    client.configure(CONFIG);
    client.start();
    await vi.advanceTimersByTimeAsync(2000 + 4000);
    expect(states).toEqual([
      'reconnecting',
      'reconnecting',
      'reconnecting',
      'reconnecting',
      'reconnecting',
      'reconnecting',
    ]);
    expect(spy.mock.calls.map(([, ms]) => ms)).toEqual([2000, 4000, 8000]);
    client.stop();
  });

  test('stop is final: no socket, timer or state comes back', async () => {
    const t = setup();
    t.client.start();
    t.last().open();
    t.calls.length = 0;
    t.client.stop();
    t.sockets[0]!.fail();
    await vi.advanceTimersByTimeAsync(60000);
    expect(t.sockets).toHaveLength(1);
    expect(t.sockets[0]!.closed).toBe(true);
    expect(t.calls).toEqual([]);
    expect(vi.getTimerCount()).toBe(0);
    t.client.start();
    expect(vi.getTimerCount()).toBe(0);
    expect(t.sockets).toHaveLength(1);
  });

  test('frames and failures of a replaced socket are ignored', async () => {
    const t = setup();
    t.client.subscribePublic('c1');
    t.client.start();
    const old = t.last();
    old.fail({ close: false });
    await vi.advanceTimersByTimeAsync(2000);
    t.last().open();
    t.last().receive(established());
    t.calls.length = 0;
    old.receive({ event: 'MessageApprovedPublic', channel: 'public-chat.c1', data: { message: message(5) } });
    old.onclose?.({});
    await vi.advanceTimersByTimeAsync(20000);
    expect(t.of('public')).toEqual([]);
    expect(t.sockets).toHaveLength(2);
  });
});

describe('frames', () => {
  function online(t = setup()) {
    t.client.subscribePublic('c1');
    t.client.subscribeModeration(7, 'tok');
    t.client.start();
    t.last().open();
    t.last().receive(established());
    t.calls.length = 0;
    return t;
  }
  const on = (channel: string, event: string, data: unknown) => ({ event, channel, data: JSON.stringify(data) });

  test('a ping is answered before any subscription', () => {
    const t = setup();
    t.client.start();
    t.last().open();
    t.last().receive({ event: 'pusher:ping', data: {} });
    expect(t.last().sent).toEqual([{ event: 'pusher:pong', data: {} }]);
  });

  test.each<[string, unknown, Array<[string, unknown]>]>([
    ['MessageCreated', { message: message(9, { status: 'pending' }) }, [['moderation', 9]]],
    [
      'MessageModerated',
      { message: message(9), screen: screen(3) },
      [
        ['moderation', 9],
        ['screen', 3],
      ],
    ],
    ['MessageRejected', { message: message(9, { status: 'rejected' }), screen: screen(1) }, [['moderation', 9]]],
    ['MessageApprovedPublic', { message: message(9) }, [['public', 9]]],
    ['MessageApprovedPublic', { message: message(9, { status: 'pending' }) }, []],
    ['MessageApprovedPublic', { message: message(9, { isPublic: false }) }, []],
    ['MessageApprovedPublic', { message: { status: 'approved', isPublic: true } }, []],
    ['MessageApprovedPublic', { message: message(9.5) }, []],
    ['MessageCreated', { message: { ...message(9), id: '9' } }, []],
    ['MessageCreated', { message: message(9, { body: { text: 'x' } as never }) }, []],
    ['MessageApprovedPublic', { message: message(9, { participantName: 7 as never }) }, []],
    ['ScreenStateChanged', { screen: screen(3) }, [['screen', 3]]],
    ['ScreenStateChanged', { screen: screen(2) }, []],
    ['ScreenStateChanged', { screen: { mode: 'wall', revision: '9' } }, []],
    [
      'ChatStatusChanged',
      { status: 'live', screen: screen(1) },
      [
        ['screen', 1],
        ['status', 'live'],
      ],
    ],
    ['ChatStatusChanged', { status: 'finished' }, [['status', 'finished']]],
    ['ChatStatusChanged', { screen: screen(1) }, [['screen', 1]]],
    ['ParticipantBanned', { participant: { id: 1 } }, []],
    ['MessageCreated', {}, []],
  ])('%s %j', (event, data, expected) => {
    const t = online();
    t.client.setInitialScreenRevision(2);
    t.last().receive(on('public-chat.c1', event, data));
    t.drawFrame();
    expect(t.calls).toEqual(expected);
  });

  test('"ChatStatusChanged" lowers the cursor, so the next newer screen is taken', () => {
    const t = online();
    t.client.setInitialScreenRevision(8);
    t.last().receive(on('public-chat.c1', 'ChatStatusChanged', { status: 'live', screen: screen(1) }));
    t.last().receive(on('public-chat.c1', 'ScreenStateChanged', { screen: screen(2) }));
    expect(t.of('screen')).toEqual([1, 2]);
  });

  test.each([
    ['not JSON', 'nope{'],
    ['no event', { channel: 'public-chat.c1', data: '{}' }],
    ['unreadable data', { event: 'ScreenStateChanged', channel: 'public-chat.c1', data: '{' }],
    ['a channel never subscribed', on('public-chat.other', 'MessageApprovedPublic', { message: message(4) })],
    ['no channel', { event: 'MessageApprovedPublic', data: JSON.stringify({ message: message(4) }) }],
    [
      'a size past the bound',
      {
        ...on('public-chat.c1', 'MessageApprovedPublic', {
          message: message(4, { body: 'я'.repeat(MAX_FRAME_CHARS) }),
        }),
      },
    ],
  ])('a frame with %s is dropped', (_, frame) => {
    const t = online();
    t.last().receive(frame);
    t.drawFrame();
    expect(t.calls).toEqual([]);
  });

  const created = (id: number, status = 'pending') =>
    on('private-chat.moderation.7', 'MessageCreated', { message: message(id, { status }) });

  test("guests' messages are read together once a frame, the newest the page keeps, and the rest never read", () => {
    const t = online(setup({ keepPushed: 3 }));
    const parse = vi.spyOn(JSON, 'parse');
    for (let id = 1; id <= 5; id += 1) t.last().receive(created(id));
    expect([t.calls, t.frames.length]).toEqual([[], 1]);
    t.drawFrame();
    expect(t.of('moderation')).toEqual([3, 4, 5]);
    // Three frames read, each with its data.
    expect(parse).toHaveBeenCalledTimes(6);
    parse.mockRestore();
  });

  test('a verdict or a screen comes after the messages pushed before it, without waiting for a frame', () => {
    const t = online();
    const statuses: unknown[] = [];
    (t.client as unknown as { handlers: RealtimeChatHandlers }).handlers.onModerationMessage = (m) =>
      void statuses.push([m.id, m.status]);
    t.last().receive(created(7));
    t.last().receive(on('private-chat.moderation.7', 'MessageModerated', { message: message(7) }));
    t.last().receive(created(8));
    t.drawFrame();
    expect(statuses).toEqual([
      [7, 'pending'],
      [7, 'approved'],
      [8, 'pending'],
    ]);
  });

  describe('a flood past the rate the page listens to', () => {
    const unsubscribe = { event: 'pusher:unsubscribe', data: { channel: 'private-chat.moderation.7' } };
    const resubscribe = { event: 'pusher:subscribe', data: { channel: 'private-chat.moderation.7', auth: 'k:sig' } };
    /** The service's queue of chat 7, as many messages as it has been sent, the newest ten asked for. */
    function flooded(t: ReturnType<typeof setup>) {
      let written = 0;
      t.client.setModerationPoller({
        moderatorQueue: async () => ({
          data: Array.from({ length: Math.min(written, 10) }, (_, i) => message(written - i, { status: 'pending' })),
        }),
        limit: 10,
      });
      return (count: number) => void (written += count);
    }

    test('leaves the channel, lets the unread go and polls the queue until a stretch is quieter', async () => {
      const t = online(setup({ shedPerSecond: 3 }));
      const write = flooded(t);
      write(4);
      for (let id = 1; id <= 4; id += 1) t.last().receive(created(id));
      expect(t.last().sent.at(-1)).toEqual(unsubscribe);
      t.last().receive(created(5));
      t.drawFrame();
      await vi.advanceTimersByTimeAsync(0);
      // The queue's newest, asked for at once, and nothing of what was pushed.
      expect(t.of('moderation')).toEqual([4, 3, 2, 1]);
      for (const second of [5, 10]) {
        write(100);
        await vi.advanceTimersByTimeAsync(5_000);
        expect([second, t.last().sent.at(-1)]).toEqual([second, unsubscribe]);
      }
      write(5);
      await vi.advanceTimersByTimeAsync(5_000);
      expect(t.last().sent.at(-1)).toEqual(resubscribe);
      t.calls.length = 0;
      t.last().receive(created(110));
      t.drawFrame();
      expect(t.of('moderation')).toEqual([110]);
      t.client.stop();
    });

    test('a socket opened again meanwhile does not listen to the channel left', async () => {
      const t = online(setup({ shedPerSecond: 3 }));
      const write = flooded(t);
      write(4);
      for (let id = 1; id <= 4; id += 1) t.last().receive(created(id));
      write(100);
      t.last().fail();
      await vi.advanceTimersByTimeAsync(2000);
      t.last().open();
      t.last().receive(established());
      await vi.advanceTimersByTimeAsync(0);
      expect(t.last().sent).toEqual([{ event: 'pusher:subscribe', data: { channel: 'public-chat.c1' } }]);
      t.client.stop();
    });

    test('another chat chosen meanwhile is listened to from the start', async () => {
      const t = online(setup({ shedPerSecond: 3 }));
      for (let id = 1; id <= 4; id += 1) t.last().receive(created(id));
      t.client.subscribeModeration(8, 'tok');
      await vi.advanceTimersByTimeAsync(0);
      expect(t.last().sent.at(-1)).toEqual({
        event: 'pusher:subscribe',
        data: { channel: 'private-chat.moderation.8', auth: 'k:sig' },
      });
      t.client.stop();
    });

    test('a client given no rate listens whatever comes', async () => {
      const t = online();
      await vi.advanceTimersByTimeAsync(0);
      const sent = t.last().sent.length;
      for (let id = 1; id <= 100; id += 1) t.last().receive(created(id));
      t.drawFrame();
      expect([t.of('moderation').length, t.last().sent.length]).toEqual([100, sent]);
    });
  });

  test('a stopped client reads nothing it put aside', () => {
    const t = online();
    t.last().receive(created(7));
    t.client.stop();
    t.drawFrame();
    expect(t.calls).toEqual([]);
  });

  test('a failing handler is swallowed and the next frame still arrives', () => {
    const t = online();
    const client = t.client as unknown as { handlers: RealtimeChatHandlers };
    client.handlers.onPublicMessage = () => {
      throw new Error('boom');
    };
    t.last().receive(on('public-chat.c1', 'MessageApprovedPublic', { message: message(4) }));
    t.last().receive(on('public-chat.c1', 'ScreenStateChanged', { screen: screen(5) }));
    expect(t.of('screen')).toEqual([5]);
  });
});

describe('subscriptions', () => {
  test('public channels at open, private ones once the socket id is known, with the socket id in the authorisation', async () => {
    const t = setup();
    t.client.subscribeModeration(7, 'tok');
    t.client.configure(CONFIG);
    t.client.subscribePublic('c1');
    t.client.start();
    t.last().open();
    expect(t.last().sent).toEqual([{ event: 'pusher:subscribe', data: { channel: 'public-chat.c1' } }]);
    t.last().receive(established('1.2'));
    await vi.advanceTimersByTimeAsync(0);
    expect(t.fetchImpl).toHaveBeenCalledWith(CONFIG.authEndpoint, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: 'Bearer tok' },
      body: JSON.stringify({ channel_name: 'private-chat.moderation.7', socket_id: '1.2' }),
      signal: expect.any(AbortSignal),
    });
    expect(t.last().sent.at(-1)).toEqual({
      event: 'pusher:subscribe',
      data: { channel: 'private-chat.moderation.7', auth: 'k:sig' },
    });
  });

  test('adding a channel twice subscribes it once; adding one while open subscribes it at once', () => {
    const t = setup();
    t.client.start();
    t.last().open();
    t.client.subscribePublic('c1');
    t.client.subscribePublic('c1');
    expect(t.last().sent).toEqual([{ event: 'pusher:subscribe', data: { channel: 'public-chat.c1' } }]);
  });

  test('switching chats leaves the earlier moderation channel and drops its frames', async () => {
    const t = setup();
    t.client.subscribeModeration(7, 'tok');
    t.client.start();
    t.last().open();
    t.last().receive(established());
    await vi.advanceTimersByTimeAsync(0);
    t.client.subscribeModeration(8, 'tok');
    await vi.advanceTimersByTimeAsync(0);
    expect(t.last().sent.slice(-2)).toEqual([
      { event: 'pusher:unsubscribe', data: { channel: 'private-chat.moderation.7' } },
      { event: 'pusher:subscribe', data: { channel: 'private-chat.moderation.8', auth: 'k:sig' } },
    ]);
    t.calls.length = 0;
    t.last().receive({
      event: 'MessageCreated',
      channel: 'private-chat.moderation.7',
      data: JSON.stringify({ message: message(1) }),
    });
    t.last().receive({
      event: 'MessageCreated',
      channel: 'private-chat.moderation.8',
      data: JSON.stringify({ message: message(2) }),
    });
    t.drawFrame();
    expect(t.of('moderation')).toEqual([2]);
  });

  test.each([
    ['the socket closed', (s: FakeSocket) => s.fail()],
    ['a new connection id', (s: FakeSocket) => s.receive(established('9.9'))],
  ])('an authorisation answered after %s is not sent', async (_, change) => {
    let release!: () => void;
    const t = setup({
      authAnswer: () => new Promise<Response>((resolve) => (release = () => resolve(Response.json({ auth: 'k:sig' })))),
    });
    t.client.subscribeModeration(7, 'tok');
    t.client.start();
    t.last().open();
    t.last().receive(established('1.1'));
    const socket = t.last();
    const first = release;
    change(socket);
    first();
    await vi.advanceTimersByTimeAsync(0);
    expect(socket.sent.filter((f) => (f as { data: { auth?: string } }).data.auth)).toHaveLength(0);
  });

  test.each([
    ['no auth in the answer', async () => Response.json({})],
    ['a refusal', async () => Response.json({ auth: 'k:sig' }, { status: 403 })],
    [
      'no answer',
      async () => {
        throw new TypeError('offline');
      },
    ],
  ])('%s leaves the private channel unsubscribed', async (_, authAnswer) => {
    const t = setup({ authAnswer });
    t.client.subscribeModeration(7, 'tok');
    t.client.start();
    t.last().open();
    t.last().receive(established());
    await vi.advanceTimersByTimeAsync(0);
    expect(t.last().sent).toEqual([]);
  });
});

describe('deadlines of the connection', () => {
  test.each<[string, (socket: FakeSocket) => void]>([
    ['a socket that never opens', () => {}],
    ['an open socket that never names its connection', (socket) => socket.open()],
  ])('%s is given up after 15 s and asked again', async (_, step) => {
    const t = setup();
    t.client.start();
    step(t.last());
    await vi.advanceTimersByTimeAsync(14_999);
    expect([t.sockets.length, t.last().closed]).toEqual([1, false]);
    await vi.advanceTimersByTimeAsync(1);
    expect(t.sockets[0]!.closed).toBe(true);
    expect(t.of('state').at(-1)).toBe('reconnecting');
    await vi.advanceTimersByTimeAsync(2_000);
    expect(t.sockets).toHaveLength(2);
  });

  test('an established connection is kept past the handshake wait', async () => {
    const t = setup();
    t.client.start();
    t.last().open();
    t.last().receive(established());
    await vi.advanceTimersByTimeAsync(60_000);
    expect([t.sockets.length, t.last().closed]).toEqual([1, false]);
  });

  test('an authorisation not answered within 15 s is abandoned, the channel left unsubscribed', async () => {
    let signal: AbortSignal | undefined;
    const t = setup({ authAnswer: () => new Promise<Response>(() => {}) });
    t.fetchImpl.mockImplementation(async (_url, init) => {
      signal = init?.signal ?? undefined;
      return new Promise<Response>(() => {});
    });
    t.client.subscribeModeration(7, 'tok');
    t.client.start();
    t.last().open();
    t.last().receive(established());
    await vi.advanceTimersByTimeAsync(14_999);
    expect(signal?.aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(signal?.aborted).toBe(true);
    expect(t.last().sent).toEqual([]);
  });
});

describe('polling', () => {
  function poller(feeds: ChatMessage[][] = [], states: ChatScreenState[] = []) {
    const asked: Array<number | undefined> = [];
    return {
      asked,
      feed: vi.fn(async (_code: string, after?: number) => {
        asked.push(after);
        return { data: feeds.shift() ?? [] };
      }),
      publicState: vi.fn(async () => ({ data: states.shift() ?? screen(0) })),
    };
  }

  test('every 12th timer poll is full, and a forced poll counts towards the twelve', async () => {
    const t = setup({ config: null });
    const p = poller();
    t.client.setPublicCode('c1');
    t.client.setPoller(p);
    t.client.setInitialPublicFeedId(10);
    t.client.start();
    await vi.advanceTimersByTimeAsync(5000 * 13);
    expect(p.asked.map((a) => (a === undefined ? 'full' : 'after'))).toEqual([
      'full',
      ...Array(11).fill('after'),
      'full',
    ]);
    p.asked.length = 0;
    t.client.check();
    await vi.advanceTimersByTimeAsync(5000 * 11);
    expect(p.asked.map((a) => (a === undefined ? 'full' : 'after'))).toEqual([
      'full',
      ...Array(10).fill('after'),
      'full',
    ]);
  });

  test('starting twice leaves one poll timer, and stop ends all polling', async () => {
    const t = setup({ config: null });
    const p = poller();
    t.client.setPublicCode('c1');
    t.client.setPoller(p);
    t.client.start();
    t.client.start();
    expect(vi.getTimerCount()).toBe(1);
    await vi.advanceTimersByTimeAsync(5000);
    expect(p.feed).toHaveBeenCalledTimes(1);
    t.client.stop();
    await vi.advanceTimersByTimeAsync(60000);
    expect(p.feed).toHaveBeenCalledTimes(1);
  });

  test('options none: no socket, and the poll alone keeps the page current', async () => {
    const t = setup({ config: null });
    t.client.setPublicCode('c1');
    t.client.setPoller(poller([[message(1), message(2)]], [screen(4)]));
    t.client.start();
    await vi.advanceTimersByTimeAsync(5000);
    expect(t.sockets).toHaveLength(0);
    expect(t.calls).toEqual([
      ['screen', 4],
      ['public', 1],
      ['public', 2],
    ]);
  });

  test('a newest-first answer after the cursor neither skips nor repeats a message', async () => {
    const t = setup({ config: null });
    t.client.setPublicCode('c1');
    t.client.setPoller(poller([[], [message(13), message(12), message(11), message(9)], [message(13), message(12)]]));
    t.client.setInitialPublicFeedId(10);
    t.client.start();
    await vi.advanceTimersByTimeAsync(15000);
    expect(t.of('public')).toEqual([13, 12, 11]);
  });

  test('a full feed never moves the cursor down', async () => {
    const t = setup({ config: null });
    const p = poller([[message(3)], [message(30)]]);
    t.client.setPublicCode('c1');
    t.client.setPoller(p);
    t.client.setInitialPublicFeedId(20);
    t.client.start();
    await vi.advanceTimersByTimeAsync(10000);
    expect(p.asked).toEqual([undefined, 20]);
  });

  test('the polled state is taken only when newer; failures are no answer', async () => {
    const t = setup({ config: null });
    const p = poller();
    p.publicState
      .mockResolvedValueOnce({ data: screen(2) })
      .mockRejectedValueOnce(new Error('down'))
      .mockResolvedValueOnce({ data: screen(3) });
    p.feed.mockRejectedValueOnce(new Error('down'));
    t.client.setPublicCode('c1');
    t.client.setPoller(p);
    t.client.setInitialScreenRevision(2);
    t.client.start();
    await vi.advanceTimersByTimeAsync(15000);
    expect(t.of('screen')).toEqual([3]);
  });

  test('the moderation queue: new ids called, first sight recorded, status changes called', async () => {
    const t = setup({ config: null });
    const answers = [
      [message(5, { status: 'pending' }), message(4, { status: 'pending' })],
      [message(6, { status: 'pending' }), message(5, { status: 'approved' }), message(4, { status: 'pending' })],
      [message(6, { status: 'pending' }), message(5, { status: 'approved' }), message(4, { status: 'rejected' })],
    ];
    t.client.setInitialModerationId(5);
    t.client.setModerationPoller({ moderatorQueue: async () => ({ data: answers.shift() ?? [] }) });
    t.client.start();
    await vi.advanceTimersByTimeAsync(15000);
    expect(t.of('moderation')).toEqual([6, 5, 4]);
  });

  // Message 4 leaves the answer between two polls, then comes back rejected: it is reported unless
  // it left a queue that filled its limit, which holds only the newest and so says 4 is gone for good.
  const pending = (id: number) => message(id, { status: 'pending' });
  test.each<{ what: string; between: unknown; limit?: number; reported: number[] }>([
    { what: 'an empty answer', between: [], limit: 3, reported: [6, 4] },
    { what: 'an answer that is no list', between: null, limit: 3, reported: [6, 4] },
    {
      what: 'an answer of records that are no messages',
      between: [null, 'x', { id: 'y' }],
      limit: 3,
      reported: [6, 4],
    },
    { what: 'a list short of the limit', between: [pending(6), pending(5)], limit: 3, reported: [6, 4] },
    { what: 'a list of a queue without a limit', between: [pending(6), pending(5)], reported: [6, 4] },
    { what: 'a list that filled its limit', between: [pending(6), pending(5)], limit: 2, reported: [6] },
  ])('after $what the moderation calls are $reported', async ({ between, limit, reported }) => {
    const t = setup({ config: null });
    const answers: unknown[] = [
      [pending(6), pending(5), pending(4)],
      between,
      [pending(6), pending(5), message(4, { status: 'rejected' })],
    ];
    t.client.setInitialModerationId(5);
    t.client.setModerationPoller({ moderatorQueue: async () => ({ data: answers.shift() as ChatMessage[] }), limit });
    t.client.start();
    await vi.advanceTimersByTimeAsync(15000);
    expect(t.of('moderation')).toEqual(reported);
  });

  test("a queue answered after a switch of chats is dropped: the earlier chat's messages never reach the new one", async () => {
    const t = setup({ config: null });
    let answerFirst: (value: { data: ChatMessage[] }) => void = () => {};
    t.client.setModerationPoller({ moderatorQueue: () => new Promise((resolve) => (answerFirst = resolve)) });
    t.client.check();
    t.client.setModerationPoller({ moderatorQueue: async () => ({ data: [message(50, { status: 'pending' })] }) });
    answerFirst({ data: [message(7, { status: 'pending' })] });
    await vi.advanceTimersByTimeAsync(0);
    expect(t.of('moderation')).toEqual([]);
    t.client.check();
    await vi.advanceTimersByTimeAsync(0);
    expect(t.of('moderation')).toEqual([50]);
  });

  test('a pushed message moves the feed cursor: the next poll asks only for what came after it', async () => {
    const t = setup();
    const p = poller();
    t.client.setPublicCode('c1');
    t.client.setPoller(p);
    t.client.subscribePublic('c1');
    t.client.setInitialPublicFeedId(10);
    t.client.start();
    t.last().open();
    await vi.advanceTimersByTimeAsync(0);
    for (const id of [50, 40]) {
      t.last().receive({
        event: 'MessageApprovedPublic',
        channel: 'public-chat.c1',
        data: JSON.stringify({ message: message(id) }),
      });
    }
    t.drawFrame();
    await vi.advanceTimersByTimeAsync(5000);
    expect(p.asked).toEqual([undefined, 50]);
    t.client.stop();
  });

  test('an open polls at once in full', async () => {
    const t = setup();
    const p = poller();
    t.client.setPublicCode('c1');
    t.client.setPoller(p);
    t.client.setInitialPublicFeedId(10);
    t.client.start();
    t.last().open();
    await vi.advanceTimersByTimeAsync(0);
    expect(p.asked).toEqual([undefined]);
    expect(t.of('state')).toEqual(['reconnecting', 'online']);
  });
});
