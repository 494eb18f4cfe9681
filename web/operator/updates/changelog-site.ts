import { SERVICE_ORIGIN } from '../../core/api/service-origin';

/** Page storage may point the changelog at another site (the tests' service double). */
export const CHANGELOG_SITE_KEY = 'tarvelo.changelogSite';

/** The site whose changelog the console reads: a stored http(s) origin, else the service's own. */
export function changelogSite(storage: Pick<Storage, 'getItem'> | undefined, builtIn: string = SERVICE_ORIGIN): string {
  let stored: string | null = null;
  try {
    stored = storage?.getItem(CHANGELOG_SITE_KEY) ?? null;
  } catch {
    return builtIn;
  }
  if (!stored || stored.length > 2048) return builtIn;
  try {
    const url = new URL(stored);
    return url.protocol === 'https:' || url.protocol === 'http:' ? url.origin : builtIn;
  } catch {
    return builtIn;
  }
}
