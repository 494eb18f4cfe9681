export interface RowWindow {
  /** The first row to draw. */
  start: number;
  /** One past the last row to draw. */
  end: number;
  /** Room for the rows above `start`, in px. */
  before: number;
  /** Room for the rows from `end` on, in px. */
  after: number;
}

export interface RowWindowOptions {
  count: number;
  /** A row's height with the gap below it, in px. */
  heightOf(index: number): number;
  /** The list's scroll position and the height of its view, in px. */
  top: number;
  height: number;
  /** Rows this far above and below the view are drawn too, so a scroll does not show them blank. */
  overscan: number;
}

/** The rows of a list that meet its view, and the room the others take. */
export function rowWindow({ count, heightOf, top, height, overscan }: RowWindowOptions): RowWindow {
  const from = Math.max(0, top - overscan);
  const to = top + height + overscan;
  let y = 0;
  let i = 0;
  while (i < count && y + heightOf(i) <= from) y += heightOf(i++);
  const start = i;
  const before = y;
  while (i < count && y < to) y += heightOf(i++);
  const end = i;
  let after = 0;
  while (i < count) after += heightOf(i++);
  return { start, end, before, after };
}
