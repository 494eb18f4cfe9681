/** The host's answer to both install commands, passed on unchanged. */
export interface InstallResult {
  game_id: string;
  package_version: string;
  package_path: string;
}

/** One installed game as the host lists it. */
export interface InstalledGame extends InstallResult {
  title: string;
}

/** A damaged database of page storage moved aside by the host: the media database or page storage. */
export interface StorageRepair {
  kind: 'media' | 'page';
  movedTo: string;
}

/**
 * What came of asking the host to end a silent stage page: ended (it was blocked, and loads again),
 * busy (its thread runs), unknown (its process cannot be found), spent (blocked, but ended by itself
 * too often lately) or closed (no stage window).
 */
export type HungPageOutcome = 'ended' | 'busy' | 'unknown' | 'spent' | 'closed';

const HUNG_PAGE_OUTCOMES: readonly string[] = ['ended', 'busy', 'unknown', 'spent', 'closed'];

/** The host's answer read as an outcome; anything else cannot be told apart from a page not found. */
export function hungPageOutcome(answer: unknown): HungPageOutcome {
  const outcome = (answer as { outcome?: unknown } | null)?.outcome;
  return typeof outcome === 'string' && HUNG_PAGE_OUTCOMES.includes(outcome) ? (outcome as HungPageOutcome) : 'unknown';
}
