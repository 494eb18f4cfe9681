import { hostBridge } from '../host/bridge';
import { isDesktopHost } from '../host/host-api';
import { createBroadcastTransport } from './broadcast-transport';
import type { BridgeListener, BridgeMessage, BridgeTransport } from './commands';
import { createEventTransport } from './event-transport';
import type { MessageName, MessageSender, ToOperator, ToStage } from './messages';

/** The bridge as one page uses it: it sends the messages of its own direction, typed by the map. */
export interface StageBridge<Out = ToStage> extends MessageSender<Out> {
  /**
   * Sends a message whose payload the caller has already written as JSON text (`payloadJson`, the
   * text of `payload`): a transport that sends text sends that, another sends the payload.
   */
  sendWritten<K extends MessageName<Out>>(command: K, payload: Out[K], payloadJson: string): void;
  /** Hears every message, the page's own included; a receiver table reads them (`receiverOf`). */
  onCommand(listener: BridgeListener): () => void;
}

/** The operator page's side: it sends to the stage. */
export type OperatorBridge = StageBridge<ToStage>;
/** The stage page's side: it sends to the operator. */
export type StagePageBridge = StageBridge<ToOperator>;

export interface StageBridgeOptions {
  isDesktopHost?: () => boolean;
  transport?: BridgeTransport;
}

function chooseTransport(options: StageBridgeOptions): BridgeTransport {
  if (options.transport) return options.transport;
  return (options.isDesktopHost ?? isDesktopHost)() ? createEventTransport(hostBridge) : createBroadcastTransport();
}

export function createStageBridge<Out = ToStage>(options: StageBridgeOptions = {}): StageBridge<Out> {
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
    sendCommand(command: string, ...payload: unknown[]) {
      transport.send({ command, payload: payload[0] });
    },
    sendWritten(command, payload, payloadJson) {
      transport.send({ command, payload }, payloadJson);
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
const pageBridge = createStageBridge();
/** The page's bridge as the operator sends on it. */
export const stageBridge: OperatorBridge = pageBridge;
/** The same bridge as the stage sends on it. */
export const stagePageBridge: StagePageBridge = pageBridge as unknown as StagePageBridge;
