const TAIL_SPACE = 36 ** 6;

/**
 * "blk-<ms>-<six base-36 characters>": the tail keeps two blocks made in the same millisecond
 * (a paste, a quick double click) apart, since the stage tells blocks apart by id.
 */
export function newBlockId(now: number = Date.now(), random: () => number = Math.random): string {
  const tail = Math.floor(random() * TAIL_SPACE)
    .toString(36)
    .padStart(6, '0');
  return `blk-${now}-${tail}`;
}

export function newShowId(now: number = Date.now()): string {
  return `show-${now}`;
}
