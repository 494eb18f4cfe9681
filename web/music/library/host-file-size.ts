import { hostBridge, type HostBridge } from '../../core/host/bridge';

// Past 2^53 a byte count is no longer exact; no media file comes near it.
const LENGTH = /^\d{1,15}$/;

/**
 * A host file's size as the loopback file server reads it from disk, asked with HEAD so that no
 * byte of the file is sent; none when the file or its length cannot be had.
 */
export async function hostFileSize(
  path: string,
  host: Pick<HostBridge, 'fileUrl'> | undefined = hostBridge(),
  fetchImpl: typeof fetch = fetch,
): Promise<number | undefined> {
  const url = host?.fileUrl?.(path);
  if (!url) return undefined;
  try {
    const answer = await fetchImpl(url, { method: 'HEAD' });
    const length = answer.ok ? (answer.headers.get('content-length') ?? '').trim() : '';
    return LENGTH.test(length) ? Number(length) : undefined;
  } catch {
    return undefined;
  }
}
