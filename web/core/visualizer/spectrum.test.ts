import { describe, expect, test } from 'vitest';
import { bandEnergy, spectrumToBins } from './spectrum';

/** Each entry holds its own index, so a bin's mean tells which entries it covered. */
const ramp = (length: number) => Array.from({ length }, (_, i) => i);
const meanOf = (from: number, to: number) => (from + to) / 2;

describe('spectrumToBins', () => {
  const bins = spectrumToBins(ramp(512));

  test.each([
    [0, 0, 0],
    [1, 0, 1],
    [8, 10, 13],
    [32, 113, 119],
    [63, 358, 367],
  ])("bin %i of the player's 512-entry spectrum averages entries %i…%i", (bin, from, to) => {
    expect(bins[bin]).toBeCloseTo(meanOf(from, to), 10);
  });

  test('gives 64 bins by default and the asked count otherwise', () => {
    expect(bins).toHaveLength(64);
    expect(spectrumToBins(ramp(512), 16)).toHaveLength(16);
  });

  test.each([[undefined], [null], [[]]])('an absent or empty spectrum (%j) gives zeros', (spectrum) => {
    expect(spectrumToBins(spectrum, 4)).toEqual([0, 0, 0, 0]);
  });

  test('a one-entry spectrum fills every bin with that entry', () => {
    expect(spectrumToBins([200], 8)).toEqual(new Array(8).fill(200));
  });

  test('an entry that is not a number counts as 0', () => {
    expect(spectrumToBins([Number.NaN, 100] as number[], 1)).toEqual([0]);
  });
});

describe('bandEnergy', () => {
  test.each([
    [0, 0.16, 0, 10],
    [0.3, 0.7, 19, 44],
  ])('64 levels over %f…%f average entries %i…%i', (from, to, first, last) => {
    expect(bandEnergy(ramp(64), from, to)).toBeCloseTo(meanOf(first, last) / 255, 10);
  });

  test('a range past the end still covers the last entry', () => {
    expect(bandEnergy(ramp(64), 1, 1)).toBeCloseTo(63 / 255, 10);
  });

  test.each([[undefined], [[]]])('no levels (%j) give 0', (levels) => {
    expect(bandEnergy(levels, 0, 1)).toBe(0);
  });
});
