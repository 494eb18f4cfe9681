import { describe, expect, test } from 'vitest';
import { fnv1a32, mulberry32 } from './seeded-random';

describe('fnv1a32', () => {
  test.each([
    ['', 2166136261],
    ['a', 3826002220],
    ['foobar', 3214735720],
    // One UTF-16 code unit, not the two bytes of its UTF-8 form (which would give 1086369929).
    ['я', 3389371454],
  ])('%j hashes to %i', (text, hash) => {
    expect(fnv1a32(text)).toBe(hash);
  });
});

describe('mulberry32', () => {
  test('seed 1 gives the published sequence', () => {
    const random = mulberry32(1);
    expect([random(), random(), random()]).toEqual([0.6270739405881613, 0.002735721180215478, 0.5274470399599522]);
  });

  test('a seed outside 32 bits is taken modulo 2^32', () => {
    expect(mulberry32(2 ** 32 + 1)()).toBe(mulberry32(1)());
  });
});
