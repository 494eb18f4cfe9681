/** The web search that text which is no address goes to; the query is appended, encoded. */
export const BROWSER_SEARCH = 'https://duckduckgo.com/?q=';

export const BROWSER_URL_KEY = 'tarvelo.browser.url';

const SCHEME = /^[a-z][a-z0-9+.-]*:\/\//i;
const DOTTED_HOST = /^[^\s/?#]*\.[^\s/?#]+/;
const LOCALHOST = /^localhost(:\d+)?(\/|$)/i;
const IPV4 = /^\d{1,3}(\.\d{1,3}){3}(:\d+)?(\/|$)/;

/** The address the panel opens for what the operator typed: an address as it stands, a host name over https, or a web search. */
export function addressToUrl(text: string): string {
  const trimmed = text.trim();
  if (trimmed === '') return '';
  if (SCHEME.test(trimmed)) return trimmed;
  if (!/\s/.test(trimmed) && (DOTTED_HOST.test(trimmed) || LOCALHOST.test(trimmed) || IPV4.test(trimmed)))
    return `https://${trimmed}`;
  return `${BROWSER_SEARCH}${encodeURIComponent(trimmed)}`;
}

export const isWebAddress = (text: string | null | undefined): text is string =>
  typeof text === 'string' && /^https?:\/\//i.test(text);

export interface BrowserRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

const finiteOr = (value: number, fallback: number) => (Number.isFinite(value) ? value : fallback);

/** A rectangle the host can place a view at: whole pixels, never left of or above the window, never empty. */
export function clampBrowserRect(rect: BrowserRect): BrowserRect {
  return {
    x: Math.max(0, Math.round(finiteOr(rect.x, 0))),
    y: Math.max(0, Math.round(finiteOr(rect.y, 0))),
    width: Math.max(1, Math.round(finiteOr(rect.width, 1))),
    height: Math.max(1, Math.round(finiteOr(rect.height, 1))),
  };
}
