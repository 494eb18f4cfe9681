import { expect, test } from 'vitest';
import { floodWatch } from './flood-watch';

const MINUTE = 60_000;

const run = (batches: Array<[count: number, at: number]>, perSecond = 10) => {
  const watch = floodWatch({ perSecond });
  return batches.map(([count, at]) => watch.note(count, at));
};

test.each<[string, Array<[number, number]>, boolean[]]>([
  [
    'as many as the rate within a second is no flood',
    [
      [6, 0],
      [4, 999],
    ],
    [false, false],
  ],
  [
    'one more within the same second is',
    [
      [6, 0],
      [5, 999],
    ],
    [false, true],
  ],
  [
    'the same counts a second apart are not',
    [
      [6, 0],
      [5, 1000],
    ],
    [false, false],
  ],
  [
    'a flood that goes on for three minutes is told once',
    Array.from({ length: 360 }, (_, i) => [11, i * 500]),
    Array.from({ length: 360 }, (_, i) => i === 0),
  ],
  [
    'a flood back before a minute of calm is not told',
    [
      [11, 0],
      [11, MINUTE - 1],
    ],
    [true, false],
  ],
  [
    'a flood after a minute of calm is told again',
    [
      [11, 0],
      [11, MINUTE],
    ],
    [true, true],
  ],
  [
    'the minute of calm counts from the last second of the flood',
    [
      [11, 0],
      [11, 50_000],
      [11, 50_000 + MINUTE - 1],
      [11, 50_000 + 2 * MINUTE - 1],
    ],
    [true, false, false, true],
  ],
  [
    'a quiet batch within a flooding second still counts as flood',
    [
      [11, 0],
      [0, 999],
      [11, 999 + MINUTE - 1],
    ],
    [true, false, false],
  ],
])('%s', (_, batches, told) => expect(run(batches)).toEqual(told));
