import { hostBridge, type HostBridge } from '../host/bridge';
import { mediaBlobStore, type MediaBlobStore } from './blob-store';

export const MEDIA_SCHEME = 'media://';

export interface ResolveMediaOptions {
  /** The page runs inside the desktop host (callers pass `isDesktopHost()`, or true). */
  desktopHost: boolean;
  /** Keep a stored item's address alive until `releaseMediaUrl`; for media a page plays. */
  pin?: boolean;
  store?: Pick<MediaBlobStore, 'objectUrl'>;
  host?: Pick<HostBridge, 'fileUrl' | 'builtinMediaBase'>;
}

/** A built-in demo file's name: no folder, no drive letter, no scheme. */
export function isBareMediaName(path: string): boolean {
  return path !== '' && !/[/\\]/.test(path) && !/^[a-z][a-z0-9+.-]*:/i.test(path);
}

function isHostFilePath(path: string): boolean {
  return path.startsWith('/') || path.startsWith('C:');
}

function webDemoUrl(name: string): string {
  return `/media/${name}`;
}

/**
 * The host plays no media from the app's own scheme, so inside it a demo file comes from the
 * host's loopback server like every imported file.
 */
function hostMediaUrl(path: string, host: ResolveMediaOptions['host']): string {
  if (isBareMediaName(path)) return host?.builtinMediaBase ? `${host.builtinMediaBase}/${path}` : webDemoUrl(path);
  return typeof host?.fileUrl === 'function' ? host.fileUrl(path) : path;
}

export async function resolveMediaUrl(path: string, options: ResolveMediaOptions): Promise<string> {
  if (path.startsWith(MEDIA_SCHEME)) {
    const store = options.store ?? mediaBlobStore;
    return (await store.objectUrl(path.slice(MEDIA_SCHEME.length), { pin: options.pin === true })) ?? path;
  }
  if (options.desktopHost || isHostFilePath(path)) return hostMediaUrl(path, options.host ?? hostBridge());
  return webDemoUrl(path);
}

/** Ends a pinned use of an address that `resolveMediaUrl` gave; other addresses are left alone. */
export function releaseMediaUrl(url: string, store: Pick<MediaBlobStore, 'unpin'> = mediaBlobStore): void {
  if (url.startsWith('blob:')) store.unpin(url);
}
