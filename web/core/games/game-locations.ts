import { hostBridge, type HostBridge } from '../host/bridge';
import { isDesktopHost } from '../host/host-commands';

/** The development server that serves installed games to a page opened in a plain browser. */
export const DEV_GAME_SERVER: string = import.meta.env.VITE_TARVELO_GAME_SERVER ?? 'http://127.0.0.1:5174';

/** Where installed games are served from inside the host when its bridge names no origin. */
const HOST_GAME_SCHEME_BASE = 'tvpk://localhost';

export interface GameLocationOptions {
  desktopHost?: boolean;
  host?: Pick<HostBridge, 'gameBase'>;
  devServer?: string;
}

const withoutTrailingSlashes = (address: string) => address.replace(/\/+$/, '');

/**
 * The address under which a game's files lie, without a trailing "/". The id is encoded, so an
 * id read from a program file cannot lead the address out of the game's folder.
 */
export function gameBaseUrl(gameId: string, options: GameLocationOptions = {}): string {
  const id = encodeURIComponent(gameId);
  if (options.desktopHost ?? isDesktopHost()) {
    const base = (options.host ?? hostBridge())?.gameBase;
    return `${withoutTrailingSlashes(base || HOST_GAME_SCHEME_BASE)}/${id}`;
  }
  return `${withoutTrailingSlashes(options.devServer ?? DEV_GAME_SERVER)}/g/${id}`;
}

export function gameFileUrl(gameId: string, path: string, options: GameLocationOptions = {}): string {
  return `${gameBaseUrl(gameId, options)}/${path.replace(/^\/+/, '')}`;
}
