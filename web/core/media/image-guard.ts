import { shallowReactive } from 'vue';
import { isDesktopHost } from '../host/host-commands';
import { imageRefusal, readImageHeader, type ByteRange, type ImageHeader } from './image-header';
import { mediaRange } from './media-range';

export type ImageVerdict =
  | { state: 'checking' }
  /** Its header was read, and it may be drawn. */
  | { state: 'drawable' }
  /** Its header cannot be read (the file is gone, the server failed): there is nothing to draw, and nothing is said. */
  | { state: 'unavailable' }
  | { state: 'refused'; message: string };

const CHECKING: ImageVerdict = { state: 'checking' };

function verdictOf(header: ImageHeader): ImageVerdict {
  if (header.kind === 'unread') return { state: 'unavailable' };
  const refusal = imageRefusal(header);
  return refusal === null ? { state: 'drawable' } : { state: 'refused', message: refusal };
}

export interface ImageGuard {
  /** The verdict on a stored path once it is read; a path whose header could not be read is read again. */
  check(path: string): Promise<ImageVerdict>;
  /** The verdict as far as it is known, reactively; asking starts the check. Nothing is drawn while it is "checking". */
  verdictOf(path: string): ImageVerdict;
}

/**
 * Every picture a page draws passes here first: its size is read from the file's header, and one
 * too large to draw is never handed to the engine, which would decode it whole however small it
 * shows it. Verdicts are kept per path for the page's life: an import never writes new content
 * under a path already used.
 */
export function createImageGuard(rangeOf: (path: string) => ByteRange): ImageGuard {
  const verdicts = shallowReactive(new Map<string, ImageVerdict>());
  const running = new Map<string, Promise<ImageVerdict>>();

  function judge(path: string): Promise<ImageVerdict> {
    const known = running.get(path);
    if (known) return known;
    const job = readImageHeader(rangeOf(path))
      .then(verdictOf, (): ImageVerdict => ({ state: 'unavailable' }))
      .then((verdict) => {
        running.delete(path);
        verdicts.set(path, verdict);
        return verdict;
      });
    running.set(path, job);
    return job;
  }

  return {
    check(path) {
      const known = verdicts.get(path);
      return known && known.state !== 'unavailable' ? Promise.resolve(known) : judge(path);
    },
    verdictOf(path) {
      const known = verdicts.get(path);
      if (known) return known;
      void judge(path);
      return CHECKING;
    },
  };
}

let shared: ImageGuard | undefined;

/** The page's one guard, made on first use. */
export function imageGuard(): ImageGuard {
  const desktopHost = isDesktopHost();
  return (shared ??= createImageGuard((path) => mediaRange(path, { desktopHost })));
}
