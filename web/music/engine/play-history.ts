import { readStoredJson, writeStoredJson, type KeyValueStorage } from './stored-json';

export const PLAY_HISTORY_KEY = 'tarvelo:player-history';
export const PLAY_HISTORY_LIMIT = 80;

/** The stored ids, newest first, cut to the limit; anything unreadable is an empty history. */
export function readPlayHistory(storage: KeyValueStorage | null): string[] {
  const stored = readStoredJson(storage, PLAY_HISTORY_KEY);
  if (!Array.isArray(stored)) return [];
  return stored.filter((id): id is string => typeof id === 'string').slice(0, PLAY_HISTORY_LIMIT);
}

/** The id moves to the front, once; the oldest fall off past the limit. */
export function withPlayed(history: readonly string[], id: string): string[] {
  return [id, ...history.filter((entry) => entry !== id)].slice(0, PLAY_HISTORY_LIMIT);
}

export function writePlayHistory(storage: KeyValueStorage | null, history: readonly string[]): void {
  writeStoredJson(storage, PLAY_HISTORY_KEY, history);
}
