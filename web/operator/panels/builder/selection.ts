/** After a removal: -1 when the selected block itself went, else its new position. */
export function selectionAfterRemoval(selected: number, removed: number): number {
  if (selected < 0 || selected === removed) return -1;
  return selected > removed ? selected - 1 : selected;
}
