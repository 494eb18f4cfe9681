/** The bridge's named commands, as they travel on the wire. */
export const StageCommand = {
  showLoaded: 'tarvelo:showLoaded',
  stepChanged: 'tarvelo:stepChanged',
  syncRequest: 'tarvelo:syncRequest',
  seek: 'tarvelo:seek',
  mediaError: 'tarvelo:mediaError',
  blockFailed: 'tarvelo:blockFailed',
  visualizerFrame: 'tarvelo:visualizerFrame',
  stageHeartbeat: 'tarvelo:stageHeartbeat',
  renderProfile: 'tarvelo:renderProfile',
} as const;

export type StageCommandName = (typeof StageCommand)[keyof typeof StageCommand];

export const STAGE_COMMAND_EVENT = 'tarvelo://stage-command';
export const STAGE_CHANNEL = 'tarvelo:stage';
export const GAME_COMMAND_PREFIX = 'game:';

export interface BridgeMessage {
  command: string;
  payload?: unknown;
}

export type BridgeListener = (message: BridgeMessage) => void;

/** How messages leave and reach a page; the bridge picks one per page. */
export interface BridgeTransport {
  /** `payloadJson`: the payload already written as JSON text, when the sender has it. */
  send(message: BridgeMessage, payloadJson?: string): void;
  /** Starts delivering arriving messages; called once. */
  listen(deliver: (message: BridgeMessage) => void): void;
}
