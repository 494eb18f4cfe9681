import { GAME_COMMAND_PREFIX, StageCommand, type BridgeMessage } from './commands';
import type {
  BlockFailedPayload,
  EmergencySplashConfig,
  MediaErrorPayload,
  RenderProfilePayload,
  SeekPayload,
  SetStageVolumePayload,
  ShowLoadedPayload,
  StageHeartbeat,
  StepChangedPayload,
  VisualizerFrame,
} from './payloads';

/** A game command: "game:" and the command's name; its arguments are the game's own. */
export type GameCommandName = `${typeof GAME_COMMAND_PREFIX}${string}`;

/** What the operator sends to the stage: each message's name with its payload (undefined: none). */
export interface ToStage {
  [StageCommand.showLoaded]: ShowLoadedPayload;
  [StageCommand.stepChanged]: StepChangedPayload;
  [StageCommand.seek]: SeekPayload;
  [StageCommand.renderProfile]: RenderProfilePayload;
  [StageCommand.visualizerFrame]: VisualizerFrame;
  /** Outside the desktop host a reconnect asks the channel for the state, as the stage does. */
  [StageCommand.syncRequest]: undefined;
  start: undefined;
  next: undefined;
  previous: undefined;
  repeat: undefined;
  stop: undefined;
  emergencySplash: EmergencySplashConfig;
  blackScreen: undefined;
  toggleStageMute: undefined;
  setStageVolume: SetStageVolumePayload;
  [game: GameCommandName]: unknown;
}

/** What the stage sends to the operator. */
export interface ToOperator {
  [StageCommand.syncRequest]: undefined;
  [StageCommand.stageHeartbeat]: StageHeartbeat;
  [StageCommand.mediaError]: MediaErrorPayload;
  [StageCommand.blockFailed]: BlockFailedPayload;
}

export type MessageName<Map> = keyof Map & string;

/** The payload argument of a message: none where the map says undefined, optional for a game's. */
export type PayloadArgs<P> = [P] extends [undefined] ? [] : unknown extends P ? [payload?: P] : [payload: P];

/** Sends the messages of one direction; a name or payload the map does not hold does not compile. */
export interface MessageSender<Map> {
  sendCommand<K extends MessageName<Map>>(command: K, ...payload: PayloadArgs<Map[K]>): void;
}

/**
 * A payload as it arrives: anything may come over the wire, so each field the map names is there
 * to be checked, not trusted; a payload that is no record reads as undefined.
 */
export type Received<P> = [P] extends [undefined] ? undefined : { readonly [F in keyof P]?: unknown } | undefined;

/**
 * One receiver per message the page acts on. Each gets the payload's fields to check and the
 * payload as it came, for receivers that hand it on to their own validation.
 */
export type Receivers<Map> = {
  [K in MessageName<Map> as K extends GameCommandName ? never : K]?: (payload: Received<Map[K]>, raw: unknown) => void;
};

export interface ReceiverOptions {
  /** A game command, with the name after "game:". */
  game?: (name: string, payload: unknown) => void;
  /** Every message before its receiver runs, also those the page does not act on. */
  before?: (command: string) => void;
}

function recordOrUndefined(value: unknown): Record<string, unknown> | undefined {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
    ? (value as Record<string, unknown>)
    : undefined;
}

/** Turns a table of receivers into one bridge listener; messages it does not name are dropped. */
export function receiverOf<Map>(receivers: Receivers<Map>, options: ReceiverOptions = {}) {
  const table = receivers as Record<string, ((payload: unknown, raw: unknown) => void) | undefined>;
  return ({ command, payload }: BridgeMessage): void => {
    options.before?.(command);
    if (command.startsWith(GAME_COMMAND_PREFIX)) {
      options.game?.(command.slice(GAME_COMMAND_PREFIX.length), payload);
      return;
    }
    const receive = Object.hasOwn(table, command) ? table[command] : undefined;
    receive?.(recordOrUndefined(payload), payload);
  };
}
