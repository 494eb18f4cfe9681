import { readBodyWithin } from '../../core/bounded-body';
import { compareVersions } from './versions';

export interface ChangelogRelease {
  version: string;
  notes: string[];
}

/** What the update dialog shows of an offer. */
export interface UpdateInfo {
  version: string;
  currentVersion: string;
  notes: string;
  /** Newest first. */
  releases: ChangelogRelease[];
}

export const CHANGELOG_PATH = '/api/v1/app/changelog';
export const CHANGELOG_LIMIT_BYTES = 1024 * 1024;
export const CHANGELOG_TIME_LIMIT_MS = 10000;
export const DEFAULT_NOTE = 'Улучшения и исправления.';

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

/** The releases of a changelog reply; entries of another shape, and notes that are no text, are passed over. */
export function changelogReleases(reply: unknown): ChangelogRelease[] {
  const entries = isRecord(reply) && Array.isArray(reply.releases) ? reply.releases : [];
  return entries.flatMap((entry: unknown) => {
    if (!isRecord(entry) || typeof entry.version !== 'string' || !Array.isArray(entry.notes)) return [];
    // A note of another type has no text of its own to show: "[object Object]" or "7" is none.
    const notes = entry.notes.filter((note: unknown): note is string => typeof note === 'string' && note !== '');
    return [{ version: entry.version, notes }];
  });
}

/**
 * Reads the service's changelog, without a token: the history is public. A site that does not
 * answer within `limitMs` fails, so that a check never waits on it.
 */
export async function fetchChangelog(
  site: string,
  fetchImpl: typeof fetch = fetch,
  limitMs = CHANGELOG_TIME_LIMIT_MS,
): Promise<ChangelogRelease[]> {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(new Error('История версий не ответила вовремя')), limitMs);
  try {
    const reply = await fetchImpl(`${site}${CHANGELOG_PATH}`, {
      headers: { Accept: 'application/json' },
      signal: abort.signal,
    });
    if (!reply.ok) throw new Error(`История версий недоступна (${reply.status})`);
    const body = await readBodyWithin(reply, CHANGELOG_LIMIT_BYTES, 'История версий слишком большая');
    return changelogReleases(JSON.parse(new TextDecoder().decode(body)));
  } finally {
    clearTimeout(timer);
  }
}

/** The notes of an update's own body: one per line, a leading list mark dropped. */
export function notesOfBody(body: string): string[] {
  return body
    .split(/\r?\n|\r/)
    .map((line) => line.replace(/^[-•*]\s*/, '').trim())
    .filter((line) => line !== '');
}

/**
 * The releases between the running version (excluded) and the offered one (included), newest
 * first; the offer itself leads with its own notes when the changelog does not know it yet.
 */
export function mergeReleases(
  offer: { version: string; currentVersion: string; body: string },
  changelog: ChangelogRelease[],
): ChangelogRelease[] {
  const between = changelog
    .filter(
      (release) =>
        compareVersions(release.version, offer.currentVersion) > 0 &&
        compareVersions(release.version, offer.version) <= 0,
    )
    .sort((a, b) => compareVersions(b.version, a.version));
  // "v1.0.2" and "1.0.2" name one release: the offer is known when the order counts it equal.
  if (between.some((release) => compareVersions(release.version, offer.version) === 0)) return between;
  const notes = notesOfBody(offer.body);
  return [{ version: offer.version, notes: notes.length > 0 ? notes : [DEFAULT_NOTE] }, ...between];
}
