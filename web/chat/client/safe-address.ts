/**
 * Addresses that arrive from the service reach the pages only as http(s): a `javascript:` or
 * `data:` address is never used as a link or an image source. A path is taken on the origin of
 * the service's base address.
 */
export function serviceAddress(address: unknown, baseUrl: string): string | null {
  if (typeof address !== 'string' || address.trim() === '') return null;
  try {
    const origin = new URL(baseUrl).origin;
    const resolved = /^https?:\/\//i.test(address) ? new URL(address) : new URL(address, `${origin}/`);
    return resolved.protocol === 'http:' || resolved.protocol === 'https:' ? resolved.href : null;
  } catch {
    return null;
  }
}

/** An address the page builds on the base address itself, kept only while that base is http(s). */
export const httpAddress = (address: string): string | null => serviceAddress(address, address);
