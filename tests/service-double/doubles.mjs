// Both doubles at once, wired together: the service's chat actions arrive on the push channels.
import { chatModule } from './chat-module.mjs';
import { startPushDouble } from './push-double.mjs';
import { startServiceDouble, TEST_TOKEN } from './service-double.mjs';

export { TEST_TOKEN };

export async function startDoubles({ origins = [], guestBase } = {}) {
  const push = await startPushDouble();
  const service = await startServiceDouble({ push, origins, modules: [chatModule({ guestBase })] });
  return {
    push,
    /** Ends the push service: its sockets drop and new ones are refused until `restartPush`. */
    async stopPush() {
      await this.push.close();
    },
    /** A new push service on the same port, receiving the service's pushes from now on. */
    async restartPush() {
      this.push = await startPushDouble({ port: this.push.port, key: this.push.key, secret: this.push.secret });
      service.attachPush(this.push);
    },
    service,
    /** The page-global realtime settings that point a page at the push double. */
    chatConfig: { host: push.host, port: push.port, scheme: 'http', key: push.key },
    /** One call of the service as a page would make it; `token: null` sends none. */
    async call(method, path, body, { token = TEST_TOKEN, origin } = {}) {
      const headers = {};
      if (token) headers.Authorization = `Bearer ${token}`;
      if (body !== undefined) headers['Content-Type'] = 'application/json';
      if (origin) headers.Origin = origin;
      const answer = await fetch(service.apiBase + path, {
        method,
        headers,
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      const json = answer.headers.get('content-type')?.includes('json') ? await answer.json() : null;
      return { status: answer.status, headers: answer.headers, json };
    },
    /** The answer's JSON of a call that must succeed. */
    async ask(method, path, body, options) {
      const answer = await this.call(method, path, body, options);
      if (answer.status >= 300) throw new Error(`${method} ${path}: ${answer.status} ${answer.json?.message ?? ''}`);
      return answer.json;
    },
    async close() {
      await service.close();
      await this.push.close().catch(() => {});
    },
  };
}
