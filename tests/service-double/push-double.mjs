// A push service speaking the Pusher Channels protocol (version 7) over WebSocket on loopback:
// connection ids, public and private channels (private ones checked against the signature the
// online service double hands out), pings, and a route the tests call to push events. Switches
// let a test refuse connections with an error code, send one to open connections, shorten the
// announced activity timeout and make the service go silent.
import { createHmac, randomInt } from 'node:crypto';
import { createServer } from 'node:http';
import { readJsonBody, sendJson } from './http-util.mjs';
import { requireWeb } from './web-modules.mjs';

const { WebSocketServer } = requireWeb('ws');

export const PUSH_KEY = '0123456789abcdef0123456789abcdef';
export const PUSH_SECRET = 'push-double-secret';

/** The signature of a private channel for one connection, as the protocol defines it. */
export function channelAuth(socketId, channel, key = PUSH_KEY, secret = PUSH_SECRET) {
  return `${key}:${createHmac('sha256', secret).update(`${socketId}:${channel}`).digest('hex')}`;
}

const frame = (event, data, channel) =>
  JSON.stringify(
    channel === undefined ? { event, data: JSON.stringify(data) } : { event, channel, data: JSON.stringify(data) },
  );
const MAX_FRAME = 64 * 1024;

const PROTOCOL = '7';
const errorFrame = (code, message) => JSON.stringify({ event: 'pusher:error', data: { code, message } });
// Codes the protocol answers by closing the socket with the same code.
const closesWith = (code) => Number.isInteger(code) && code >= 4000 && code < 4300;

export async function startPushDouble({ port = 0, key = PUSH_KEY, secret = PUSH_SECRET, activityTimeout = 120 } = {}) {
  const connections = new Set();
  const received = [];
  /** The query of every connection asked for, in order: protocol, client and version. */
  const handshakes = [];
  let refusal = null;
  let silent = false;

  const server = createServer(async (req, res) => {
    const path = new URL(req.url, 'http://x').pathname;
    if (req.method === 'POST' && path === '/__push/events') {
      const body = await readJsonBody(req).catch(() => null);
      if (!body || typeof body.channel !== 'string' || typeof body.event !== 'string')
        return sendJson(res, 422, { message: 'channel and event required' });
      return sendJson(res, 200, { delivered: trigger(body.channel, body.event, body.data ?? {}) });
    }
    if (req.method === 'POST' && path === '/__push/drop') return sendJson(res, 200, { dropped: dropConnections() });
    sendJson(res, 404, { message: 'not found' });
  });
  const wss = new WebSocketServer({ noServer: true, maxPayload: MAX_FRAME });

  server.on('upgrade', (req, socket, head) => {
    const match = /^\/app\/([^/?]+)/.exec(req.url ?? '');
    const query = new URL(req.url ?? '/', 'http://x').searchParams;
    handshakes.push({ protocol: query.get('protocol'), client: query.get('client'), version: query.get('version') });
    wss.handleUpgrade(req, socket, head, (ws) => {
      const refuse = (code, message) => {
        ws.send(errorFrame(code, message));
        ws.close(code);
      };
      if (!match || match[1] !== key) return refuse(4001, `App key ${match?.[1] ?? ''} not in this cluster`);
      // A missing protocol is read as version 1, which this service no longer speaks.
      if (query.get('protocol') !== PROTOCOL) return refuse(4007, 'Unsupported protocol version');
      if (refusal !== null) return refuse(refusal, 'Refused by the test');
      accept(ws);
    });
  });

  function accept(ws) {
    const socketId = `${randomInt(1, 1e9)}.${randomInt(1, 1e9)}`;
    const conn = { ws, socketId, channels: new Set() };
    connections.add(conn);
    ws.on('close', () => connections.delete(conn));
    ws.on('message', (raw) => handle(conn, raw));
    ws.send(frame('pusher:connection_established', { socket_id: socketId, activity_timeout: activityTimeout }));
  }

  function handle(conn, raw) {
    let message;
    try {
      message = JSON.parse(String(raw));
    } catch {
      return;
    }
    received.push({ socketId: conn.socketId, ...message });
    const data = message?.data ?? {};
    switch (message?.event) {
      case 'pusher:ping':
        if (!silent) conn.ws.send(JSON.stringify({ event: 'pusher:pong', data: {} }));
        break;
      case 'pusher:subscribe': {
        const channel = String(data.channel ?? '');
        if (channel.startsWith('private-') && data.auth !== channelAuth(conn.socketId, channel, key, secret)) {
          conn.ws.send(
            frame('pusher:subscription_error', { type: 'AuthError', error: 'Invalid signature', status: 401 }, channel),
          );
          return;
        }
        conn.channels.add(channel);
        conn.ws.send(frame('pusher_internal:subscription_succeeded', {}, channel));
        break;
      }
      case 'pusher:unsubscribe':
        conn.channels.delete(String(data.channel ?? ''));
        break;
    }
  }

  function trigger(channel, event, data) {
    let delivered = 0;
    for (const conn of connections) {
      if (silent || !conn.channels.has(channel)) continue;
      conn.ws.send(frame(event, data, channel));
      delivered += 1;
    }
    return delivered;
  }

  /** Ends every connection abruptly, as a service restart or a lost network would. */
  function dropConnections() {
    const count = connections.size;
    for (const conn of connections) conn.ws.terminate();
    connections.clear();
    return count;
  }

  /** Sends `pusher:error` with the code (null: none) to every connection; 4000-4299 also close it. */
  function sendError(code, message = 'Error sent by the test') {
    const count = connections.size;
    for (const conn of [...connections]) {
      conn.ws.send(errorFrame(code, message));
      if (closesWith(code)) conn.ws.close(code);
    }
    return count;
  }

  await new Promise((resolve) => server.listen(port, '127.0.0.1', resolve));
  const address = server.address();
  return {
    key,
    secret,
    host: '127.0.0.1',
    port: address.port,
    origin: `http://127.0.0.1:${address.port}`,
    received,
    handshakes,
    trigger,
    dropConnections,
    sendError,
    /** Every new connection is refused with the code (an error frame, then a close) until set to null. */
    refuseConnections(code) {
      refusal = code;
    },
    /** A silent service answers no ping and delivers no event, as a dead link would look. */
    setSilent(value) {
      silent = value;
    },
    connectionCount: () => connections.size,
    subscribers: (channel) => [...connections].filter((c) => c.channels.has(channel)).length,
    async close() {
      dropConnections();
      wss.close();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}
