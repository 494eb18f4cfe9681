// A push service speaking the Pusher Channels protocol (version 7) over WebSocket on loopback:
// connection ids, public and private channels (private ones checked against the signature the
// online service double hands out), pings, and a route the tests call to push events.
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

const frame = (event, data, channel) => JSON.stringify(channel === undefined ? { event, data: JSON.stringify(data) } : { event, channel, data: JSON.stringify(data) });
const MAX_FRAME = 64 * 1024;

export async function startPushDouble({ port = 0, key = PUSH_KEY, secret = PUSH_SECRET } = {}) {
  const connections = new Set();
  const received = [];

  const server = createServer(async (req, res) => {
    const path = new URL(req.url, 'http://x').pathname;
    if (req.method === 'POST' && path === '/__push/events') {
      const body = await readJsonBody(req).catch(() => null);
      if (!body || typeof body.channel !== 'string' || typeof body.event !== 'string') return sendJson(res, 422, { message: 'channel and event required' });
      return sendJson(res, 200, { delivered: trigger(body.channel, body.event, body.data ?? {}) });
    }
    if (req.method === 'POST' && path === '/__push/drop') return sendJson(res, 200, { dropped: dropConnections() });
    sendJson(res, 404, { message: 'not found' });
  });
  const wss = new WebSocketServer({ noServer: true, maxPayload: MAX_FRAME });

  server.on('upgrade', (req, socket, head) => {
    const match = /^\/app\/([^/?]+)/.exec(req.url ?? '');
    wss.handleUpgrade(req, socket, head, (ws) => {
      if (!match || match[1] !== key) {
        ws.send(JSON.stringify({ event: 'pusher:error', data: { code: 4001, message: `App key ${match?.[1] ?? ''} not in this cluster` } }));
        ws.close(4001);
        return;
      }
      accept(ws);
    });
  });

  function accept(ws) {
    const socketId = `${randomInt(1, 1e9)}.${randomInt(1, 1e9)}`;
    const conn = { ws, socketId, channels: new Set() };
    connections.add(conn);
    ws.on('close', () => connections.delete(conn));
    ws.on('message', (raw) => handle(conn, raw));
    ws.send(frame('pusher:connection_established', { socket_id: socketId, activity_timeout: 120 }));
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
        conn.ws.send(JSON.stringify({ event: 'pusher:pong', data: {} }));
        break;
      case 'pusher:subscribe': {
        const channel = String(data.channel ?? '');
        if (channel.startsWith('private-') && data.auth !== channelAuth(conn.socketId, channel, key, secret)) {
          conn.ws.send(frame('pusher:subscription_error', { type: 'AuthError', error: 'Invalid signature', status: 401 }, channel));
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
      if (!conn.channels.has(channel)) continue;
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

  await new Promise((resolve) => server.listen(port, '127.0.0.1', resolve));
  const address = server.address();
  return {
    key,
    secret,
    host: '127.0.0.1',
    port: address.port,
    origin: `http://127.0.0.1:${address.port}`,
    received,
    trigger,
    dropConnections,
    subscribers: (channel) => [...connections].filter((c) => c.channels.has(channel)).length,
    async close() {
      dropConnections();
      wss.close();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}
