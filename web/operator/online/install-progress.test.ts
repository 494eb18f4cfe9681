import { describe, expect, test } from 'vitest';
import { installLabelOf, nextInstallProgress, readStoreProgress } from './install-progress';

describe('nextInstallProgress', () => {
  test('with a length it is the rounded share, never above 100', () => {
    const steps = [
      [1, 3],
      [2, 3],
      [3, 3],
      [4, 3],
    ].map(([received, total]) => nextInstallProgress(0, received!, total!));
    expect(steps).toEqual([33, 67, 100, 100]);
  });

  test('without a length it climbs by 2 per chunk and stops at 95', () => {
    let progress = 0;
    const seen: number[] = [];
    for (let chunk = 1; chunk <= 60; chunk += 1)
      seen.push((progress = nextInstallProgress(progress, chunk * 10, null)));
    expect(seen.slice(0, 3)).toEqual([2, 4, 6]);
    expect(Math.max(...seen)).toBe(95);
    expect(seen.at(-1)).toBe(95);
  });
});

test.each<[Parameters<typeof installLabelOf>[0], number, string]>([
  ['download', 42, 'Скачивание 42%'],
  ['install', 100, 'Установка…'],
  ['', 0, ''],
])('the install label of %j at %i%%', (phase, progress, label) => {
  expect(installLabelOf(phase, progress)).toBe(label);
});

test.each<[string, unknown, ReturnType<typeof readStoreProgress>]>([
  [
    'a download report',
    { gameId: 'g', phase: 'download', received: 10, total: 40 },
    { gameId: 'g', phase: 'download', received: 10, total: 40 },
  ],
  [
    'no announced length',
    { gameId: 'g', phase: 'download', received: 10, total: null },
    { gameId: 'g', phase: 'download', received: 10, total: null },
  ],
  [
    'a length of 0 as none',
    { gameId: 'g', phase: 'install', received: 0, total: 0 },
    { gameId: 'g', phase: 'install', received: 0, total: null },
  ],
  ['an unknown phase', { gameId: 'g', phase: 'unpack', received: 1, total: 2 }, null],
  ['a negative count', { gameId: 'g', phase: 'download', received: -1, total: 2 }, null],
  ['no game', { phase: 'download', received: 1, total: 2 }, null],
  ['no record', 'download', null],
])('the host report of %s', (_, payload, read) => {
  expect(readStoreProgress(payload)).toEqual(read);
});
