import { hostBridge, type HostBridge } from '../host/bridge';
import type { MediaItem } from './media-types';

/** A file's state is not worth holding anything for: a server that does not answer by then tells nothing. */
export const HEAD_TIMEOUT_MS = 5000;

/**
 * What the server that serves an address says of it, asked with HEAD so that no byte of the file
 * is sent; undefined when it does not answer in time or the request fails.
 */
export async function headOf(
  address: string,
  fetchImpl: typeof fetch = fetch,
  timeoutMs = HEAD_TIMEOUT_MS,
): Promise<Response | undefined> {
  try {
    return await fetchImpl(address, { method: 'HEAD', signal: AbortSignal.timeout(timeoutMs) });
  } catch {
    return undefined;
  }
}

export interface HostFileOptions {
  host?: Pick<HostBridge, 'fileUrl'>;
  fetchImpl?: typeof fetch;
  timeoutMs?: number;
}

/** The host's loopback file server's answer about a file of its data folder; undefined without one. */
export async function hostFileHead(path: string, options: HostFileOptions = {}): Promise<Response | undefined> {
  const url = (options.host ?? hostBridge())?.fileUrl?.(path);
  return url ? headOf(url, options.fetchImpl, options.timeoutMs) : undefined;
}

/** Whether a file of the data folder is gone: only the file server's own "not found" says so. */
export async function hostFileMissing(path: string, options: HostFileOptions = {}): Promise<boolean> {
  return (await hostFileHead(path, options))?.status === 404;
}

/** Whether the files behind media items are gone from where they are kept. */
export interface MediaFileCheck {
  missing(item: Pick<MediaItem, 'path'>): Promise<boolean>;
}

/**
 * The host's copies (absolute paths in its data folder) asked of its file server; the page's own
 * data and the demo files are not the host's to answer for.
 */
export const hostMediaFiles: MediaFileCheck = {
  missing: (item) => (item.path.startsWith('/') ? hostFileMissing(item.path) : Promise.resolve(false)),
};
