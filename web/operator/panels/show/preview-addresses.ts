import { MEDIA_SCHEME } from '../../../core/media/media-url';

export interface PreviewAddressDeps {
  /** The page runs inside the desktop host. */
  desktopHost: boolean;
  /** A pinned object address for a stored item ("media://…"); the path itself when it has none. */
  pinStored(path: string): Promise<string>;
  /** Ends a pinned use of an address `pinStored` gave. */
  release(address: string): void;
  /** A local or demo path as a host address. */
  resolveLocal(path: string): Promise<string>;
  /** An address arrived: whatever shows addresses should ask again. */
  onChange(): void;
}

/** Already an address the page can play: an object address or one of the host's loopback server. */
function isAddress(path: string): boolean {
  return /^(blob:|https?:\/\/)/i.test(path);
}

/**
 * The preview's media addresses. Resolved local addresses are kept for the page's lifetime. An
 * object address is pinned while the preview shows it and released when it stops, so the media
 * store can never revoke an address the preview still plays, and a released one is never shown
 * again: the next showing pins a fresh one.
 */
export function createPreviewAddresses(deps: PreviewAddressDeps) {
  const local = new Map<string, string>();
  const stored = new Map<string, string>();
  const pending = new Set<string>();
  const shownBy = new Map<string, ReadonlySet<string>>();
  /** Asked for since the shown set last changed; a late answer for anything else is let go. */
  let inUse = new Set<string>();

  function pin(path: string): void {
    if (pending.has(path)) return;
    pending.add(path);
    deps.pinStored(path).then(
      (address) => {
        pending.delete(path);
        if (address === path) return;
        if (!inUse.has(path) || stored.has(path)) {
          deps.release(address);
          return;
        }
        stored.set(path, address);
        deps.onChange();
      },
      () => pending.delete(path),
    );
  }

  function resolve(path: string): void {
    if (pending.has(path)) return;
    pending.add(path);
    deps.resolveLocal(path).then(
      (address) => {
        pending.delete(path);
        if (address === path) return;
        local.set(path, address);
        deps.onChange();
      },
      () => pending.delete(path),
    );
  }

  function addressOf(path: string): string {
    if (path.startsWith(MEDIA_SCHEME)) {
      inUse.add(path);
      const held = stored.get(path);
      if (held !== undefined) return held;
      pin(path);
      return path;
    }
    if (path.startsWith('/') || isAddress(path) || deps.desktopHost) {
      const known = local.get(path);
      if (known !== undefined) return known;
      if (!isAddress(path)) resolve(path);
      return path;
    }
    return `/media/${path}`;
  }

  /** Lets go of every stored address that no owner shows any more. */
  function releaseUnshown(): void {
    inUse = new Set([...shownBy.values()].flatMap((paths) => [...paths]));
    for (const [path, address] of stored) {
      if (inUse.has(path)) continue;
      stored.delete(path);
      deps.release(address);
    }
  }

  /** What one part of the page shows now; paths the others still show stay pinned. */
  function setShown(owner: string, paths: Iterable<string>): void {
    shownBy.set(owner, new Set(paths));
    releaseUnshown();
  }

  function dispose(): void {
    shownBy.clear();
    releaseUnshown();
  }

  return { addressOf, setShown, dispose, pinnedCount: () => stored.size };
}

export type PreviewAddresses = ReturnType<typeof createPreviewAddresses>;
