import { ref } from 'vue';
import type { ImageGuard, ImageVerdict } from '../core/media/image-guard';

export interface MediaResolverDeps {
  /** The operator's media paths from the latest sync. */
  mediaPaths: () => Record<string, string>;
  /** The media list in the shared media database; null or a failure when it cannot be read. */
  loadMediaList: () => Promise<ReadonlyArray<{ id: string; path?: string }> | null>;
  /** The stage runtime's own repositories. */
  resolveFromRuntime: (id: string) => Promise<string | undefined>;
  /** A stored or local-file path as a playable address. */
  toAddress: (path: string) => Promise<string>;
  isDesktopHost: boolean;
  /** Judges a picture by its header before it is drawn. */
  images: Pick<ImageGuard, 'check' | 'verdictOf'>;
}

function isImmediate(path: string): boolean {
  return path.startsWith('blob:') || path.startsWith('http');
}

/**
 * Media id → path → address, both cached for the life of the view so a block shown again starts
 * without database reads. An address that is still being worked out is absent rather than a guess:
 * an element with no source stays quiet, where the raw id or "media://…" would fail and be reported
 * to the operator as a broken file.
 */
export function createMediaResolver(deps: MediaResolverDeps) {
  const paths = new Map<string, string>();
  const addresses = new Map<string, string>();
  const pending = new Set<string>();
  /** The newest lookup of each id; an older one that ends later changes nothing. */
  const newest = new Map<string, number>();
  let lookups = 0;
  const tick = ref(0);

  async function lookUp(id: string): Promise<string> {
    const fromOperator = deps.mediaPaths()[id];
    if (typeof fromOperator === 'string' && fromOperator !== '') return fromOperator;
    const cached = paths.get(id);
    if (cached !== undefined) return cached;
    try {
      const item = (await deps.loadMediaList())?.find((m) => m.id === id);
      if (item && typeof item.path === 'string' && item.path !== '') return item.path;
    } catch {
      // An unreadable database is no reason to stop: the stage's own repositories come next.
    }
    return (await deps.resolveFromRuntime(id)) ?? id;
  }

  async function resolvePath(id: string): Promise<string> {
    const ticket = ++lookups;
    newest.set(id, ticket);
    const path = await lookUp(id);
    if (newest.get(id) !== ticket) return paths.get(id) ?? path;
    if (paths.get(id) !== path) {
      paths.set(id, path);
      tick.value += 1;
    }
    return path;
  }

  function addressOfPath(path: string): string | undefined {
    if (isImmediate(path)) return path;
    const known = addresses.get(path);
    if (known !== undefined) return known;
    const local = deps.isDesktopHost || path.startsWith('/') || path.startsWith('media://');
    if (!local) return `/media/${path}`;
    if (!pending.has(path)) {
      pending.add(path);
      deps.toAddress(path).then(
        (address) => {
          addresses.set(path, address);
          tick.value += 1;
        },
        () => pending.delete(path),
      );
    }
    return undefined;
  }

  /** The newest sync's path wins over anything looked up before it arrived. */
  function currentPath(id: string): string | undefined {
    const fromOperator = deps.mediaPaths()[id];
    return typeof fromOperator === 'string' && fromOperator !== '' ? fromOperator : paths.get(id);
  }

  return {
    resolvePath,
    /** Reactive: the operator's path for an id, else the one looked up, if any. */
    pathOf: (id: string): string | undefined => {
      void tick.value;
      return currentPath(id);
    },
    /** Reactive: the address for an id once its path is known; it follows every sync that changes the path. */
    addressOf: (id: string): string | undefined => {
      void tick.value;
      const path = currentPath(id);
      return path === undefined ? undefined : addressOfPath(path);
    },
    /**
     * Reactive: a picture's address once its header allows drawing it; null for a picture that is
     * never to be drawn (too large, damaged or gone), undefined while that is not yet known.
     */
    pictureOf: (id: string): string | null | undefined => {
      void tick.value;
      const path = currentPath(id);
      if (path === undefined) return undefined;
      const verdict = deps.images.verdictOf(path).state;
      if (verdict === 'checking') return undefined;
      return verdict === 'drawable' ? addressOfPath(path) : null;
    },
    /** The verdict on the picture an id names, its path looked up first. */
    checkPicture: async (id: string): Promise<ImageVerdict> => deps.images.check(await resolvePath(id)),
  };
}

export type MediaResolver = ReturnType<typeof createMediaResolver>;
