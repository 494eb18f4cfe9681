import { STAGE_CHANNEL, type BridgeMessage, type BridgeTransport } from './commands';

export interface ChannelLike {
  postMessage(message: unknown): void;
  onmessage: ((event: MessageEvent) => void) | null;
}

export type ChannelFactory = (name: string) => ChannelLike;

function platformChannel(): ChannelFactory | undefined {
  return typeof BroadcastChannel === 'undefined' ? undefined : (name) => new BroadcastChannel(name);
}

function isBridgeMessage(data: unknown): data is BridgeMessage {
  return typeof data === 'object' && data !== null && typeof (data as BridgeMessage).command === 'string';
}

/** Outside the desktop host: one page broadcast channel, opened on first use and kept. */
export function createBroadcastTransport(factory: ChannelFactory | undefined = platformChannel()): BridgeTransport {
  let channel: ChannelLike | undefined;
  let deliver: ((message: BridgeMessage) => void) | undefined;

  function open(): ChannelLike | undefined {
    if (!channel && factory) {
      channel = factory(STAGE_CHANNEL);
      channel.onmessage = (event) => {
        if (isBridgeMessage(event.data)) deliver?.({ command: event.data.command, payload: event.data.payload });
      };
    }
    return channel;
  }

  return {
    send(message) {
      try {
        open()?.postMessage({ command: message.command, payload: message.payload });
      } catch {
        // A payload the channel cannot copy is lost like any other undelivered message.
      }
    },
    listen(onMessage) {
      deliver = onMessage;
      open();
    },
  };
}
