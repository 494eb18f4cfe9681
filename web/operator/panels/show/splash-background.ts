import type { Block } from '../../../core/show/model';
import { cssUrl } from '../../../stage/css-url';

export const DEFAULT_SPLASH_COLOR = '#1e3a8a';

/**
 * A splash block's background: its picture under a dark veil when the picture is known and may be
 * drawn (`addressOf` gives null for one that may not, or not yet), else its colour.
 */
export function splashBackgroundStyle(
  block: Block,
  paths: Record<string, string>,
  addressOf: (path: string) => string | null,
): Record<string, string> {
  if (block.type !== 'splash') return { background: DEFAULT_SPLASH_COLOR };
  const path = block.imageId ? paths[block.imageId] : undefined;
  const address = path ? addressOf(path) : null;
  if (address !== null) {
    return {
      background: `linear-gradient(rgba(0, 0, 0, 0.45), rgba(0, 0, 0, 0.45)), ${cssUrl(address)} center / cover no-repeat`,
    };
  }
  return { background: block.color || DEFAULT_SPLASH_COLOR };
}
