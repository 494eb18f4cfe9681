/** Message types a game screen understands as they are; any other command travels as "command". */
export const GAME_MESSAGE_TYPES = ['start', 'pause', 'resume', 'reset', 'stop', 'resize', 'setVolume', 'init'] as const;

export interface GameMessage {
  type: string;
  requestId: string;
  payload: unknown;
}

export type GameReport =
  | { type: 'ready' }
  | { type: 'error'; code: unknown; message: unknown; canSkip: boolean }
  | { type: 'finished'; payload: unknown }
  | { type: 'stateChanged'; state: unknown }
  | { type: 'ack'; requestId: unknown; ok: unknown };

export function clampVolume(volume: number): number {
  if (Number.isNaN(volume)) return 0;
  return Math.min(1, Math.max(0, volume));
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/**
 * Numbers the messages of one host. Volume messages share the counter with the rest but carry
 * their own prefix, so a game can tell them apart in its acknowledgements.
 */
export function createGameMessenger() {
  let counter = 0;
  const next = (prefix: string) => `${prefix}${++counter}`;
  return {
    /** An operator command: its name picks the type, anything unknown goes out as "command". */
    command(name: string, args: unknown): GameMessage {
      const payload = args ?? {};
      if ((GAME_MESSAGE_TYPES as readonly string[]).includes(name)) {
        return { type: name, requestId: next('r'), payload };
      }
      return { type: 'command', requestId: next('r'), payload: { name, args: payload } };
    },
    init(config: unknown, volume: number): GameMessage {
      return {
        type: 'init',
        requestId: next('r'),
        payload: { config: isRecord(config) ? config : {}, network: false, volume },
      };
    },
    volume(volume: number): GameMessage {
      return { type: 'setVolume', requestId: next('vol'), payload: { volume: clampVolume(volume) } };
    },
  };
}

/** Reads what a game posted; null for anything outside the protocol. */
export function readGameReport(data: unknown): GameReport | null {
  if (!isRecord(data) || typeof data.type !== 'string' || data.type === '') return null;
  const payload = isRecord(data.payload) ? data.payload : {};
  switch (data.type) {
    case 'ready':
      return { type: 'ready' };
    case 'error':
      return { type: 'error', code: payload.code, message: payload.message, canSkip: payload.fatal !== true };
    case 'finished':
      return { type: 'finished', payload: data.payload };
    case 'stateChanged':
      return { type: 'stateChanged', state: payload.state };
    case 'ack':
      return { type: 'ack', requestId: data.requestId, ok: payload.ok };
    default:
      return null;
  }
}
