// @vitest-environment happy-dom
import { describe, expect, test } from 'vitest';
import { installLabelOf, nextInstallProgress, packageBase64 } from './install-progress';

// The host's package limit: 512 MiB.
const MAX_PACKAGE_BYTES = 536_870_912;

describe('nextInstallProgress', () => {
  test('with a length it is the rounded share, never above 100', () => {
    const steps = [[1, 3], [2, 3], [3, 3], [4, 3]].map(([received, total]) => nextInstallProgress(0, received!, total!));
    expect(steps).toEqual([33, 67, 100, 100]);
  });

  test('without a length it climbs by 2 per chunk and stops at 95', () => {
    let progress = 0;
    const seen: number[] = [];
    for (let chunk = 1; chunk <= 60; chunk += 1) seen.push((progress = nextInstallProgress(progress, chunk * 10, null)));
    expect(seen.slice(0, 3)).toEqual([2, 4, 6]);
    expect(Math.max(...seen)).toBe(95);
    expect(seen.at(-1)).toBe(95);
  });

  test.each<[string, number, number | null]>([
    ['a declared length over the limit', 10, MAX_PACKAGE_BYTES + 1],
    ['received bytes over the limit without a length', MAX_PACKAGE_BYTES + 1, null],
    ['received bytes over the limit past a smaller declared length', MAX_PACKAGE_BYTES + 1, 100],
  ])('%s stops the download', (_, received, total) => {
    expect(() => nextInstallProgress(0, received, total)).toThrow('Пакет слишком большой');
  });

  test('exactly the limit is still accepted', () => {
    expect(nextInstallProgress(0, MAX_PACKAGE_BYTES, MAX_PACKAGE_BYTES)).toBe(100);
  });
});

test.each<[Parameters<typeof installLabelOf>[0], number, string]>([
  ['download', 42, 'Скачивание 42%'],
  ['install', 100, 'Установка…'],
  ['', 0, ''],
])('the install label of %j at %i%%', (phase, progress, label) => {
  expect(installLabelOf(phase, progress)).toBe(label);
});

test('packageBase64 gives the bytes as base64 without the data prefix', async () => {
  const bytes = new Uint8Array([0, 1, 2, 250, 255]);
  expect(await packageBase64(new Blob([bytes], { type: 'application/x-tvpk' }))).toBe(Buffer.from(bytes).toString('base64'));
});
