function level(value: unknown): number {
  return typeof value === 'number' && !Number.isNaN(value) ? value : 0;
}

function mean(values: ArrayLike<unknown>, start: number, end: number): number {
  let sum = 0;
  for (let i = start; i < end; i += 1) sum += level(values[i]);
  return sum / (end - start);
}

/**
 * Reduces an analyser's byte spectrum to `count` bins, spending more bins on the low range; the
 * top 28 % of the spectrum carries little that a picture shows.
 */
export function spectrumToBins(spectrum: ArrayLike<number> | null | undefined, count = 64): number[] {
  if (!spectrum || spectrum.length === 0) return new Array<number>(count).fill(0);
  const used = Math.max(1, Math.floor(spectrum.length * 0.72));
  const bins: number[] = [];
  for (let r = 0; r < count; r += 1) {
    const start = Math.min(used - 1, Math.floor((r / count) ** 1.7 * used));
    const end = Math.max(start + 1, Math.min(used, Math.ceil(((r + 1) / count) ** 1.7 * used)));
    bins.push(mean(spectrum, start, end));
  }
  return bins;
}

/** Mean level of a slice given in fractions of the array, on the 0…255 scale turned to 0…1. */
export function bandEnergy(levels: ArrayLike<number> | null | undefined, from: number, to: number): number {
  if (!levels || levels.length === 0) return 0;
  const length = levels.length;
  const start = Math.min(length - 1, Math.max(0, Math.floor(from * length)));
  const end = Math.max(start + 1, Math.min(length, Math.ceil(to * length)));
  return mean(levels, start, end) / 255;
}
