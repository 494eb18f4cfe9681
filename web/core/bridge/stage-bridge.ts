import { hostBridge } from '../host/bridge';
import { isDesktopHost } from '../host/host-api';
import { createBroadcastTransport } from './broadcast-transport';
import type { BridgeListener, BridgeMessage, BridgeTransport } from './commands';
import { createEventTransport } from './event-transport';

export interface StageBridge {
  sendCommand(command: string, payload?: unknown): void;
  onCommand(listener: BridgeListener): () => void;
}

export interface StageBridgeOptions {
  isDesktopHost?: () => boolean;
  transport?: BridgeTransport;
}

function chooseTransport(options: StageBridgeOptions): BridgeTransport {
  if (options.transport) return options.transport;
  return (options.isDesktopHost ?? isDesktopHost)() ? createEventTransport(hostBridge) : createBroadcastTransport();
}

export function createStageBridge(options: StageBridgeOptions = {}): StageBridge {
  const transport = chooseTransport(options);
  const listeners: BridgeListener[] = [];
  let listening = false;

  function deliver(message: BridgeMessage): void {
    for (const listener of [...listeners]) {
      try {
        listener(message);
      } catch {
        // One failing receiver must not take the message from the others.
      }
    }
  }

  return {
    sendCommand(command, payload) {
      transport.send({ command, payload });
    },
    onCommand(listener) {
      listeners.push(listener);
      if (!listening) {
        listening = true;
        transport.listen(deliver);
      }
      return () => {
        const at = listeners.indexOf(listener);
        if (at >= 0) listeners.splice(at, 1);
      };
    },
  };
}

/** The page's one bridge, chosen when the shared core loads. */
export const stageBridge: StageBridge = createStageBridge();
