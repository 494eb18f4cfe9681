import { clampVolume, createGameMessenger, readGameReport, type GameMessage } from './game-messages';
import { deliverGameReport, type GameRuntimeLink } from './game-report';

export const GAME_INIT_DELAY_MS = 100;

/**
 * What a game's frame may do: run its scripts on its own origin, send forms and lock the pointer.
 * It may not move the stage's page, open windows or hold the show up with a modal dialog.
 */
export const GAME_FRAME_SANDBOX = 'allow-scripts allow-same-origin allow-forms allow-pointer-lock';

export interface GameFrame {
  readonly contentWindow: { postMessage(message: unknown, targetOrigin: string): void } | null;
  addEventListener(type: 'load', listener: () => void): void;
  removeEventListener(type: 'load', listener: () => void): void;
}

export interface GameHostOptions {
  frame: GameFrame;
  /** The page window whose messages carry the game's reports. */
  messages: Pick<Window, 'addEventListener' | 'removeEventListener'>;
  config: unknown;
  volume: number | undefined;
  runtime: () => GameRuntimeLink;
  /** The runtime's tag of the load that placed this game. */
  loadTag: number;
}

/**
 * One game screen in one frame, for one block: the handshake is fixed when the host starts, and
 * later loads of the frame (the game moving between its own pages) send nothing. The frame carries
 * its address from the moment it exists, so no empty first document takes the handshake.
 */
export function createGameHost(options: GameHostOptions) {
  const { frame } = options;
  const messenger = createGameMessenger();
  let volume = typeof options.volume === 'number' ? clampVolume(options.volume) : 1;
  let handshakeSent = false;
  let initTimer: ReturnType<typeof setTimeout> | undefined;

  const post = (message: GameMessage) => frame.contentWindow?.postMessage(message, '*');

  const onLoad = () => {
    if (handshakeSent) return;
    handshakeSent = true;
    initTimer = setTimeout(() => post(messenger.init(options.config, volume)), GAME_INIT_DELAY_MS);
  };

  const onMessage = (event: MessageEvent) => {
    // Only this host's own frame speaks for its game; a neighbour's "ready" must not count here.
    if (frame.contentWindow === null || event.source !== frame.contentWindow) return;
    const report = readGameReport(event.data);
    if (report) deliverGameReport(options.runtime(), report, options.loadTag);
  };

  return {
    start(): void {
      frame.addEventListener('load', onLoad);
      options.messages.addEventListener('message', onMessage as EventListener);
    },
    stop(): void {
      clearTimeout(initTimer);
      frame.removeEventListener('load', onLoad);
      options.messages.removeEventListener('message', onMessage as EventListener);
    },
    sendCommand(name: string, args?: unknown): void {
      post(messenger.command(name, args));
    },
    setVolume(next: number): void {
      volume = clampVolume(next);
      post(messenger.volume(volume));
    },
  };
}

export type GameHostController = ReturnType<typeof createGameHost>;
