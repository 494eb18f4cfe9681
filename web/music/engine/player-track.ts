/** One track of the player's own library, and so of its queue. */
export interface PlayerTrack {
  id: string;
  title: string;
  /** An absolute file path inside the desktop host, else "media://" and the media-store key. */
  path: string;
  ext: string;
  addedAt: number;
  artist?: string;
  album?: string;
  year?: number;
  duration?: number;
  cover?: string;
}

export interface Playlist {
  id: string;
  name: string;
  trackIds: string[];
}

export type RepeatMode = 'off' | 'all' | 'one';

export const REPEAT_MODES: readonly RepeatMode[] = ['off', 'all', 'one'];

/** An id: the prefix, the time in milliseconds and a random base-36 tail of at most `tail` characters. */
export function makeId(
  prefix: string,
  tail: number,
  now: () => number = Date.now,
  random: () => number = Math.random,
): string {
  return `${prefix}-${now()}-${random()
    .toString(36)
    .slice(2, 2 + tail)}`;
}
