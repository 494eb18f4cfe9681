import { createPageTokenStore, type TokenStore } from '../../core/api/token-store';
import { ServerApi } from '../online/server-api';

export const FAKE_SERVICE_BASE = 'https://service.tarvelo.example/api/v1';

type Reply = { status: number; body?: unknown; bytes?: Uint8Array; length?: boolean } | 'down';

/**
 * A `ServerApi` over an in-memory service: each route answers what `replies` holds for it
 * ("POST /auth/login", "GET /catalog"...), "down" drops the call; every call is recorded. The
 * token is kept in page storage of its own unless `tokenStore` is given.
 */
export function fakeService(initial: Record<string, Reply> = {}, { tokenStore }: { tokenStore?: TokenStore } = {}) {
  const replies: Record<string, Reply> = { ...initial };
  const calls: { route: string; body: unknown; authorization: string | null }[] = [];
  const values = new Map<string, string>();
  const storage = {
    getItem: (k: string) => values.get(k) ?? null,
    setItem: (k: string, v: string) => void values.set(k, v),
    removeItem: (k: string) => void values.delete(k),
  };
  const tokens = tokenStore ?? createPageTokenStore(storage);
  let gate: Promise<void> | null = null;

  const fetchImpl = async (url: string, init: RequestInit = {}) => {
    // As the page's own fetch does, a request given a signal that has already fired is not sent.
    init.signal?.throwIfAborted();
    const route = `${init.method ?? 'GET'} ${url.slice(FAKE_SERVICE_BASE.length)}`;
    const headers = (init.headers ?? {}) as Record<string, string>;
    calls.push({
      route,
      body: init.body ? JSON.parse(String(init.body)) : undefined,
      authorization: headers.Authorization ?? null,
    });
    if (gate) await gate;
    const reply = replies[route] ?? { status: 404, body: { message: 'Не найдено' } };
    if (reply === 'down') throw new TypeError('Failed to fetch');
    if (reply.bytes) {
      const length: Record<string, string> =
        reply.length === false ? {} : { 'Content-Length': String(reply.bytes.byteLength) };
      return new Response(reply.bytes as BodyInit, { status: reply.status, headers: length });
    }
    return new Response(reply.body === undefined ? null : JSON.stringify(reply.body), { status: reply.status });
  };

  const api = new ServerApi({
    baseUrl: FAKE_SERVICE_BASE,
    fetchImpl: fetchImpl as never,
    tokenStore: tokens,
    deviceId: { get: async () => 'dev-1' },
    userAgent: 'X11; Linux',
  });
  return {
    api,
    calls,
    replies,
    tokens,
    routes: () => calls.map((call) => call.route),
    /** Holds every answer until the returned function is called. */
    hold(): () => void {
      let release!: () => void;
      gate = new Promise((resolve) => (release = resolve));
      return () => {
        gate = null;
        release();
      };
    },
  };
}
