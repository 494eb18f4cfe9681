// The online service double: a node:http server on loopback that answers the pages' calls under
// "/api/v1". Each area of the service is a module of routes, so further areas join as modules.
// Every request is logged for assertions; a switch makes a route answer with an error instead, or
// drip its answer a few bytes at a time.
import { createServer } from 'node:http';
import { dripJson, readJsonBody, sendJson } from './http-util.mjs';

export const TEST_TOKEN = 'test-operator-token';
export const API_PREFIX = '/api/v1';
const APP_ORIGINS = ['tarvelo://localhost'];

// Parameters named like ids match digits only, so "/chat/site-qr" never reads as chat "site-qr".
function compile(template) {
  const names = [];
  const source = template.replace(/:([a-z]+)/g, (_, name) => {
    names.push(name);
    return /id$/.test(name) ? '(\\d+)' : '([^/]+)';
  });
  return { regex: new RegExp(`^${source}$`), names };
}

/**
 * Starts the double. `modules` are functions given the double's context (`ctx.push` is the push
 * double or null, `ctx.origin` the base origin) that return their routes:
 * `{ method, path, auth?, root?, handle({ params, query, body, send, sendBytes, req, res, headers }) }`.
 * A `root` route's path is the whole path, for what the service serves outside "/api/v1"; `res`
 * and `headers` (the CORS headers) are for routes that stream their answer themselves.
 */
export async function startServiceDouble({
  modules = [],
  push = null,
  origins = [],
  tokens = [TEST_TOKEN],
  port = 0,
} = {}) {
  const log = [];
  const failures = [];
  const drips = [];
  const dripped = [];
  const allowed = new Set([...APP_ORIGINS, ...origins]);
  const context = { push, origin: '', apiBase: '', tokens };
  const routes = [];

  const cors = (req) => {
    const origin = req.headers.origin;
    if (!origin || !allowed.has(origin)) return {};
    return { 'Access-Control-Allow-Origin': origin, Vary: 'Origin' };
  };

  const server = createServer(async (req, res) => {
    const url = new URL(req.url, 'http://double');
    const headers = cors(req);
    if (req.method === 'OPTIONS') {
      res.writeHead(204, {
        ...headers,
        'Access-Control-Allow-Methods': 'GET, POST',
        'Access-Control-Allow-Headers': 'Authorization, Content-Type',
        'Access-Control-Max-Age': '600',
      });
      res.end();
      return;
    }
    const path = url.pathname.startsWith(API_PREFIX) ? url.pathname.slice(API_PREFIX.length) : null;
    let body = {};
    try {
      body = req.method === 'POST' ? await readJsonBody(req) : {};
    } catch {
      return sendJson(res, 400, { message: 'Некорректный запрос' }, headers);
    }
    const entry = {
      method: req.method,
      path: url.pathname,
      search: url.search,
      authorization: req.headers.authorization ?? null,
      contentType: req.headers['content-type'] ?? null,
      body,
    };
    log.push(entry);
    const drip = path !== null && drips.find((d) => d.method === req.method && d.pattern.test(path));
    const send = drip
      ? (status, value) => dripped.push(dripJson(res, status, value, headers, drip))
      : (status, value) => sendJson(res, status, value, headers);
    const failure = path !== null && failures.find((f) => f.method === req.method && f.pattern.test(path));
    if (failure) {
      if (failure.once) failures.splice(failures.indexOf(failure), 1);
      return failure.status === 0 ? res.destroy() : send(failure.status, failure.body);
    }
    for (const route of routes) {
      const target = route.root ? url.pathname : path;
      const match = target !== null && route.method === req.method && route.compiled.regex.exec(target);
      if (!match) continue;
      const params = Object.fromEntries(
        route.compiled.names.map((name, i) => [name, decodeURIComponent(match[i + 1])]),
      );
      if (route.auth && !tokens.includes((req.headers.authorization ?? '').replace(/^Bearer /, '')))
        return send(401, { message: 'Unauthenticated.' });
      const sendBytes = (bytes, type) => {
        res.writeHead(200, { ...headers, 'Content-Type': type, 'Content-Length': bytes.length });
        res.end(bytes);
      };
      try {
        return await route.handle({
          params,
          query: url.searchParams,
          body,
          send,
          sendBytes,
          authorization: entry.authorization,
          req,
          res,
          headers,
        });
      } catch (error) {
        return send(500, { message: String(error?.message ?? error) });
      }
    }
    send(404, { message: 'Не найдено' });
  });

  await new Promise((resolve) => server.listen(port, '127.0.0.1', resolve));
  context.origin = `http://127.0.0.1:${server.address().port}`;
  context.apiBase = context.origin + API_PREFIX;
  const double = { ...context, log, routes };
  for (const module of modules) {
    const made = module(context);
    Object.assign(double, made.controls ?? {});
    for (const route of made.routes) routes.push({ ...route, compiled: compile(route.path) });
  }

  return Object.assign(double, {
    /** Makes requests matching `method` and `pattern` (a RegExp over the path below /api/v1) fail; status 0 drops the connection. */
    fail(method, pattern, status, message = `Ошибка сервера (${status})`, { once = false } = {}) {
      failures.push({ method, pattern, status, body: message === null ? {} : { message }, once });
    },
    heal() {
      failures.length = 0;
      drips.length = 0;
    },
    /**
     * Makes the JSON answers of requests matching `method` and `pattern` come `bytes` at a time,
     * one step every `everyMs` ms, after their headers; `dripped` then tells how far each got.
     */
    drip(method, pattern, { bytes = 2, everyMs = 1000 } = {}) {
      drips.push({ method, pattern, bytes, everyMs });
    },
    /** The dripped answers: `{ sent, size, ended }`, `ended` "whole" or "dropped" once over. */
    dripped,
    requests(method, pattern) {
      return log.filter((r) => r.method === method && pattern.test(r.path));
    },
    allowOrigin(origin) {
      allowed.add(origin);
    },
    /** Sends the service's pushes to another push double, as after a restart of the push service. */
    attachPush(next) {
      context.push = next;
    },
    close: () => new Promise((resolve) => server.close(resolve)),
  });
}
