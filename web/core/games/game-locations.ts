import { hostBridge, type HostBridge } from '../host/bridge';
import { isDesktopHost } from '../host/host-commands';
import { hmacSha256 } from './hmac-sha256';

/** The development server that serves installed games to a page opened in a plain browser. */
export const DEV_GAME_SERVER: string = import.meta.env.VITE_TARVELO_GAME_SERVER ?? 'http://127.0.0.1:5174';

/** Where installed games are served from inside the host when its bridge names no origin. */
const HOST_GAME_SCHEME_BASE = 'tvpk://localhost';

export interface GameLocationOptions {
  desktopHost?: boolean;
  host?: Pick<HostBridge, 'gameBase' | 'gameKey'>;
  devServer?: string;
}

const withoutTrailingSlashes = (address: string) => address.replace(/\/+$/, '');

const TOKEN_BYTES = 16;

/**
 * The path segment that opens one game on the host's game origin: a keyed hash of its encoded id.
 * A game learns its own address from its frame, and with it nothing that opens another game.
 */
export function gameToken(key: string, encodedId: string): string {
  const encoder = new TextEncoder();
  const digest = hmacSha256(encoder.encode(key), encoder.encode(encodedId)).slice(0, TOKEN_BYTES);
  return Array.from(digest, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

/**
 * The address under which a game's files lie, without a trailing "/". The id is encoded, so an
 * id read from a program file cannot lead the address out of the game's folder.
 */
export function gameBaseUrl(gameId: string, options: GameLocationOptions = {}): string {
  const id = encodeURIComponent(gameId);
  if (options.desktopHost ?? isDesktopHost()) {
    const host = options.host ?? hostBridge();
    if (host?.gameBase && host.gameKey) {
      return `${withoutTrailingSlashes(host.gameBase)}/${gameToken(host.gameKey, id)}/${id}`;
    }
    return `${withoutTrailingSlashes(host?.gameBase || HOST_GAME_SCHEME_BASE)}/${id}`;
  }
  return `${withoutTrailingSlashes(options.devServer ?? DEV_GAME_SERVER)}/g/${id}`;
}

export function gameFileUrl(gameId: string, path: string, options: GameLocationOptions = {}): string {
  return `${gameBaseUrl(gameId, options)}/${path.replace(/^\/+/, '')}`;
}
