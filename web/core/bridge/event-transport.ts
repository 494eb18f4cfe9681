import type { HostBridge } from '../host/bridge';
import { STAGE_COMMAND_EVENT, type BridgeMessage, type BridgeTransport } from './commands';

/** Inside the desktop host: the application event that the host hands to every own page. */
export function createEventTransport(host: () => HostBridge | undefined): BridgeTransport {
  return {
    send(message, payloadJson) {
      try {
        const bridge = host();
        const sent =
          payloadJson !== undefined && bridge?.emitJson
            ? bridge.emitJson(
                STAGE_COMMAND_EVENT,
                `{"command":${JSON.stringify(message.command)},"payload":${payloadJson}}`,
              )
            : bridge?.emit(STAGE_COMMAND_EVENT, { command: message.command, payload: message.payload });
        void sent?.catch(() => {});
      } catch {
        // The bridge reports nothing: a message that cannot be emitted is lost.
      }
    },
    listen(deliver) {
      // Asynchronous like the host's own facility, so subscribing never waits on the host.
      void Promise.resolve()
        .then(() => host()?.listen<BridgeMessage>(STAGE_COMMAND_EVENT, (event) => deliver(event.payload)))
        .catch(() => {});
    },
  };
}
