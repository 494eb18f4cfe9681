const LOOPBACK_HOSTS = new Set(['127.0.0.1', 'localhost', '[::1]']);

const isLoopbackHttp = (url: URL) => url.protocol === 'http:' && LOOPBACK_HOSTS.has(url.hostname);

/**
 * An image or page address that came from the online service, admitted only over HTTPS: a plain
 * http one could be swapped on the way. Loopback http passes only while the service itself is a
 * loopback server (a test double), never for a real service. Anything else gives "".
 */
export function serviceAddress(address: unknown, serviceBase: string): string {
  if (typeof address !== 'string' || address === '') return '';
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return '';
  }
  if (url.protocol === 'https:') return url.href;
  let service: URL | null = null;
  try {
    service = new URL(serviceBase);
  } catch {
    service = null;
  }
  return service && isLoopbackHttp(service) && isLoopbackHttp(url) ? url.href : '';
}

/** The service's own site: the base without its API root. */
export function siteBaseOf(serviceBase: string): string {
  return serviceBase.replace(/\/api\/v1\/?$/, '');
}

/** The "На сайте" link of a game, its slug encoded so it stays one path segment. */
export function gameSiteUrl(siteBase: string, slug: string): string {
  if (siteBase === '' || slug === '') return '';
  return serviceAddress(`${siteBase}/games/${encodeURIComponent(slug)}`, `${siteBase}/api/v1`);
}
