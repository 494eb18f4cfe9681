export const FLOOD_TEXT = 'Сообщения приходят быстрее, чем их можно показать';
/** After a flood the operator is told of the next one only once this long has passed without one. */
export const CALM_MS = 60_000;
const SECOND_MS = 1000;

export interface FloodWatchOptions {
  /** More new messages than this within one second is a flood. */
  perSecond: number;
  calmMs?: number;
}

/**
 * Tells a flood of new messages from an ordinary rush: the first count past `perSecond` within
 * any one second is reported, and a flood that goes on, or comes back within `calmMs` of its last
 * second, is not reported again.
 */
export function floodWatch({ perSecond, calmMs = CALM_MS }: FloodWatchOptions) {
  // The counts of the last second, oldest first: one entry per batch, so a second holds a frame's worth.
  const recent: Array<{ at: number; count: number }> = [];
  let inLastSecond = 0;
  let lastFlood: number | null = null;

  return {
    /** `count` new messages came at `at` ms; answers true when the operator is to be told. */
    note(count: number, at: number): boolean {
      if (count > 0) {
        recent.push({ at, count });
        inLastSecond += count;
      }
      while (recent.length > 0 && recent[0]!.at <= at - SECOND_MS) inLastSecond -= recent.shift()!.count;
      if (inLastSecond <= perSecond) return false;
      const tell = lastFlood === null || at - lastFlood >= calmMs;
      lastFlood = at;
      return tell;
    },
  };
}
