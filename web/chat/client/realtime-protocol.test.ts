import { afterAll, afterEach, beforeAll, describe, expect, test } from 'vitest';
import WebSocket from 'ws';
import { startPushDouble, type PushDouble } from '../../../tests/service-double/push-double.mjs';
import { APP_VERSION } from '../../core/version';
import { RealtimeChatClient, type ConnectionState, type SocketLike } from './realtime-client';

// The client against a push service double that speaks protocol 7 over a real socket: the double
// announces a one-second activity timeout so that pings come within the test, and the client's
// pong wait is shortened where a test wants the service to seem dead.

const BUDGET_MS = 30_000;

async function until<T>(probe: () => T, what: string): Promise<NonNullable<T>> {
  const started = Date.now();
  for (;;) {
    const value = probe();
    if (value) return value as NonNullable<T>;
    if (Date.now() - started > BUDGET_MS) throw new Error(`waited in vain for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

let push: PushDouble;
const running: RealtimeChatClient[] = [];

beforeAll(async () => {
  push = await startPushDouble({ activityTimeout: 1 });
});
afterAll(async () => {
  await push?.close();
});
afterEach(() => {
  for (const client of running.splice(0)) client.stop();
  push.refuseConnections(null);
  push.setSilent(false);
});

function connect({ pongWaitMs }: { pongWaitMs?: number } = {}) {
  const states: ConnectionState[] = [];
  const client = new RealtimeChatClient({
    handlers: { onConnectionState: (state) => states.push(state) },
    createSocket: (url) => new WebSocket(url) as unknown as SocketLike,
    pongWaitMs,
  });
  client.configure({ host: push.host, port: push.port, scheme: 'http', key: push.key });
  running.push(client);
  const handshakes = push.handshakes.length;
  client.start();
  return { client, states, handshakes: () => push.handshakes.length - handshakes };
}

const pingsSince = (index: number) =>
  push.received.slice(index).filter((frame) => frame.event === 'pusher:ping').length;

describe('the realtime client against a protocol-7 service', () => {
  test('asks for protocol 7 with its name and release, and comes online', { timeout: BUDGET_MS * 2 }, async () => {
    const t = connect();
    await until(() => t.states.at(-1) === 'online' && push.connectionCount() === 1, 'the connection');
    expect(push.handshakes.at(-1)).toEqual({ protocol: '7', client: 'tarvelo-js', version: APP_VERSION });
  });

  test.each<[number | null, 'offline' | 'reconnects' | 'stays']>([
    [4001, 'offline'],
    [4099, 'offline'],
    [4100, 'reconnects'],
    [4200, 'reconnects'],
    [null, 'stays'],
    [4301, 'stays'],
  ])('an error with code %s: the client %s', { timeout: BUDGET_MS * 3 }, async (code, outcome) => {
    const t = connect();
    await until(() => t.states.at(-1) === 'online' && push.connectionCount() === 1, 'the connection');
    const received = push.received.length;
    push.sendError(code);
    if (outcome === 'offline') {
      // The service hears the client's close a moment after the client has gone offline.
      await until(() => t.states.at(-1) === 'offline' && push.connectionCount() === 0, 'the offline state');
      expect(t.handshakes()).toBe(1);
    }
    if (outcome === 'reconnects')
      await until(
        () => t.handshakes() === 2 && t.states.at(-1) === 'online' && push.connectionCount() === 1,
        'a new connection',
      );
    if (outcome === 'stays') {
      // Kept means still talking: the next ping goes out on the same connection and is answered.
      await until(() => pingsSince(received) >= 1, 'a ping');
      expect([t.handshakes(), t.states.at(-1), push.connectionCount()]).toEqual([1, 'online', 1]);
    }
  });

  test(
    'a refusal while opening is asked again after a wait, and the connection then comes',
    { timeout: BUDGET_MS * 2 },
    async () => {
      push.refuseConnections(4100);
      const t = connect();
      await until(() => t.handshakes() === 2, 'a second attempt');
      push.refuseConnections(null);
      await until(() => t.states.at(-1) === 'online', 'the connection');
    },
  );

  test(
    'pings after the announced silence are answered and the connection stays',
    { timeout: BUDGET_MS * 2 },
    async () => {
      const t = connect();
      await until(() => t.states.at(-1) === 'online', 'the connection');
      const received = push.received.length;
      await until(() => pingsSince(received) >= 2, 'two pings');
      expect([t.handshakes(), t.states.at(-1)]).toEqual([1, 'online']);
    },
  );

  test(
    'a silent service is left after the pong wait: the indicator says reconnecting, then online again',
    { timeout: BUDGET_MS * 2 },
    async () => {
      const t = connect({ pongWaitMs: 300 });
      await until(() => t.states.at(-1) === 'online', 'the connection');
      push.setSilent(true);
      const received = push.received.length;
      await until(() => pingsSince(received) >= 1 && t.states.at(-1) === 'reconnecting', 'the unanswered ping');
      push.setSilent(false);
      await until(() => t.handshakes() >= 2 && t.states.at(-1) === 'online', 'the new connection');
    },
  );
});
