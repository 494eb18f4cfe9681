import type { HostBridge } from '../../core/host/bridge';
import { HEAD_TIMEOUT_MS, hostFileHead } from '../../core/media/file-head';

// Past 2^53 a byte count is no longer exact; no media file comes near it.
const LENGTH = /^\d{1,15}$/;
/**
 * A host file's size as the loopback file server reads it from disk, asked with HEAD so that no
 * byte of the file is sent; none when the file or its length cannot be had, or the server does
 * not answer in time: a size is not worth holding an import for.
 */
export async function hostFileSize(
  path: string,
  host?: Pick<HostBridge, 'fileUrl'>,
  fetchImpl: typeof fetch = fetch,
  timeoutMs = HEAD_TIMEOUT_MS,
): Promise<number | undefined> {
  const answer = await hostFileHead(path, { host, fetchImpl, timeoutMs });
  const length = answer?.ok ? (answer.headers.get('content-length') ?? '').trim() : '';
  return LENGTH.test(length) ? Number(length) : undefined;
}
