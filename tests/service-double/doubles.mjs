// Both doubles at once, wired together: the service's chat actions arrive on the push channels.
import { chatModule } from './chat-module.mjs';
import { startPushDouble } from './push-double.mjs';
import { startServiceDouble } from './service-double.mjs';

export { TEST_TOKEN } from './service-double.mjs';

export async function startDoubles({ origins = [], guestBase } = {}) {
  const push = await startPushDouble();
  const service = await startServiceDouble({ push, origins, modules: [chatModule({ guestBase })] });
  return {
    push,
    service,
    /** The page-global realtime settings that point a page at the push double. */
    chatConfig: { host: push.host, port: push.port, scheme: 'http', key: push.key },
    async close() {
      await service.close();
      await push.close();
    },
  };
}
