/** Where the block at `index` stands after the block at `from` was moved to `to`. */
export function indexAfterMove(index: number, from: number, to: number): number {
  if (index === from) return to;
  if (from < to && from < index && index <= to) return index - 1;
  if (to < from && to <= index && index < from) return index + 1;
  return index;
}
