import type { RepeatMode } from './player-track';

export const SHUFFLE_DRAWS = 12;

export interface NextEntryInput {
  length: number;
  currentIndex: number;
  shuffle: boolean;
  repeat: RepeatMode;
  random: () => number;
}

/**
 * The entry that follows the current one, or null when the queue ends. Shuffle never ends the
 * queue; its last draw stands even when it hits the current entry again.
 */
export function nextEntry({ length, currentIndex, shuffle, repeat, random }: NextEntryInput): number | null {
  if (length <= 0) return null;
  if (shuffle) {
    if (length === 1) return 0;
    let drawn = currentIndex;
    for (let draw = 0; draw < SHUFFLE_DRAWS && drawn === currentIndex; draw += 1) {
      drawn = Math.min(length - 1, Math.floor(random() * length));
    }
    return drawn;
  }
  if (currentIndex + 1 < length) return currentIndex + 1;
  return repeat === 'all' ? 0 : null;
}
