import { hostBridge, type HostBridge } from '../host/bridge';
import { isDesktopHost } from '../host/host-commands';

/** The development server that serves installed games to a page opened in a plain browser. */
export const DEV_GAME_SERVER: string = import.meta.env.VITE_TARVELO_GAME_SERVER ?? 'http://127.0.0.1:5174';

export interface GameLocationOptions {
  desktopHost?: boolean;
  host?: Pick<HostBridge, 'invoke'>;
  devServer?: string;
}

const withoutTrailingSlashes = (address: string) => address.replace(/\/+$/, '');

/**
 * The address under which a game's files lie, without a trailing "/"; null when the host knows no
 * such installed game. Inside the host every game lies on an origin of its own, so that no game
 * reaches another's storage; the host names it, and is asked each time, since a game removed and
 * installed again comes back on another origin. Outside the host the id is encoded, so that an id
 * read from a program file cannot lead the address out of the game's folder.
 */
export async function gameBaseUrl(gameId: string, options: GameLocationOptions = {}): Promise<string | null> {
  if (options.desktopHost ?? isDesktopHost()) {
    const host = options.host ?? hostBridge();
    if (!host) return null;
    try {
      const base = await host.invoke<unknown>('game_origin', { gameId });
      return typeof base === 'string' && base !== '' ? withoutTrailingSlashes(base) : null;
    } catch {
      return null;
    }
  }
  return `${withoutTrailingSlashes(options.devServer ?? DEV_GAME_SERVER)}/g/${encodeURIComponent(gameId)}`;
}

/** Where a game's file lies; null when there is no such game. */
export type GameFileUrl = (gameId: string, path: string) => Promise<string | null> | string | null;

export async function gameFileUrl(
  gameId: string,
  path: string,
  options: GameLocationOptions = {},
): Promise<string | null> {
  const base = await gameBaseUrl(gameId, options);
  return base === null ? null : `${base}/${path.replace(/^\/+/, '')}`;
}
