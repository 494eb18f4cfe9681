import { provide } from 'vue';
import { injectAskConfirm } from '../../../core/console-keys';
import { CHAT_PANEL_DEPS_KEY, pageChatDeps } from '../../../chat/moderation/chat-panel-deps';
import { useEnvStore } from '../../stores/env';
import { useLogStore } from '../../stores/log';
import { useOpenChatOnStage } from './open-chat-on-stage';

/** Where the chat panel meets the console: its service, the account's token, the shared question, the stage. */
export function useChatPlace() {
  const env = useEnvStore().get();
  provide(
    CHAT_PANEL_DEPS_KEY,
    pageChatDeps({
      baseUrl: env.onlineServiceBase,
      serviceClient: env.serviceClient,
      askConfirm: injectAskConfirm(),
      storage: env.storage,
      log: useLogStore().log,
    }),
  );
  const open = useOpenChatOnStage();
  return { openChatOnStage: (event: Parameters<typeof open>[0]) => void open(event) };
}
