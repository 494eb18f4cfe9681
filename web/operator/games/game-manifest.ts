import { gameFileUrl, type GameFileUrl } from '../../core/games/game-locations';

/** A game's manifest as the pages read it; everything else in it is passed on untouched. */
export interface GameManifest {
  id: string;
  [field: string]: unknown;
}

export interface GameManifests {
  /** The manifest, or null for any problem; never fails. */
  fetch(gameId: string): Promise<GameManifest | null>;
  /** Drops what is known of a game, so the next fetch reads its manifest anew. */
  forget(gameId: string): void;
}

export interface GameManifestOptions {
  fetchImpl?: typeof fetch;
  fileUrl?: GameFileUrl;
  timeoutMs?: number;
}

const TIMEOUT_MS = 2500;

function isManifest(value: unknown): value is GameManifest {
  return typeof value === 'object' && value !== null && typeof (value as { id?: unknown }).id === 'string';
}

async function readManifest(
  address: Promise<string | null> | string | null,
  fetchImpl: typeof fetch,
  timeoutMs: number,
): Promise<GameManifest | null> {
  const url = await Promise.resolve(address).catch(() => null);
  if (url === null) return null;
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), timeoutMs);
  try {
    const answer = await fetchImpl(url, { cache: 'no-cache', signal: abort.signal });
    if (!answer.ok) return null;
    const value: unknown = await answer.json();
    return isManifest(value) ? value : null;
  } catch {
    return null;
  } finally {
    clearTimeout(timer);
  }
}

/**
 * One answer per game for the page's life, but only a manifest that was read: a game that was
 * not installed yet, or did not answer in time, is asked again next time.
 */
export function createGameManifests(options: GameManifestOptions = {}): GameManifests {
  const fetchImpl = options.fetchImpl ?? ((input, init) => fetch(input, init));
  const fileUrl = options.fileUrl ?? ((gameId: string, path: string) => gameFileUrl(gameId, path));
  const timeoutMs = options.timeoutMs ?? TIMEOUT_MS;
  const known = new Map<string, Promise<GameManifest | null>>();
  return {
    fetch(gameId) {
      const pending = known.get(gameId);
      if (pending) return pending;
      const answer = readManifest(fileUrl(gameId, 'manifest.json'), fetchImpl, timeoutMs);
      known.set(gameId, answer);
      void answer.then((manifest) => {
        if (manifest === null && known.get(gameId) === answer) known.delete(gameId);
      });
      return answer;
    },
    forget(gameId) {
      known.delete(gameId);
    },
  };
}

const shared = createGameManifests();

export const fetchGameManifest = (gameId: string) => shared.fetch(gameId);
/** Called after a game is installed or removed, whichever version the page knew before. */
export const forgetGameManifest = (gameId: string) => shared.forget(gameId);
