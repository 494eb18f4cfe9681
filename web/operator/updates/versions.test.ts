import { expect, test } from 'vitest';
import { compareVersions } from './versions';

test.each<[string, string, -1 | 0 | 1]>([
  ['1.2', '1.2.0', 0],
  ['v1.10.0', '1.9.9', 1],
  ['2.0.0-beta', '2.0.0', 0],
  ['1.0.0+build.7', '1.0.0', 0],
  [' V1.2 ', '1.2.0', 0],
  ['v0.8.7', '0.8.6', 1],
  ['0.8.6', '0.8.7', -1],
  ['1.x.3', '1.0.3', 0],
  ['1.02', '1.2', 0],
  ['', '0', 0],
  ['0.0.1', '', 1],
  ['vv1', '0', 0],
  ['1.2.3.4', '1.2.3', 1],
])('compareVersions(%j, %j) is %d', (a, b, order) => {
  expect(compareVersions(a, b)).toBe(order);
  expect(compareVersions(b, a)).toBe(-order || 0);
});
