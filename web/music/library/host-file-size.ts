import { hostBridge, type HostBridge } from '../../core/host/bridge';

// Past 2^53 a byte count is no longer exact; no media file comes near it.
const LENGTH = /^\d{1,15}$/;
/** A size is not worth holding an import for: a server that does not answer by then gives none. */
export const SIZE_TIMEOUT_MS = 5000;

/**
 * A host file's size as the loopback file server reads it from disk, asked with HEAD so that no
 * byte of the file is sent; none when the file or its length cannot be had.
 */
export async function hostFileSize(
  path: string,
  host: Pick<HostBridge, 'fileUrl'> | undefined = hostBridge(),
  fetchImpl: typeof fetch = fetch,
  timeoutMs = SIZE_TIMEOUT_MS,
): Promise<number | undefined> {
  const url = host?.fileUrl?.(path);
  if (!url) return undefined;
  try {
    const answer = await fetchImpl(url, { method: 'HEAD', signal: AbortSignal.timeout(timeoutMs) });
    const length = answer.ok ? (answer.headers.get('content-length') ?? '').trim() : '';
    return LENGTH.test(length) ? Number(length) : undefined;
  } catch {
    return undefined;
  }
}
