import { describe, expect, test } from 'vitest';
import type { Block } from '../../../core/show/model';
import { isLoopingBlock } from './block-looping';

describe('a looping block', () => {
  test.each([
    ['music', undefined, true],
    ['music', true, true],
    ['music', false, false],
    ['music', 'no', true],
    ['video', undefined, false],
    ['video', true, true],
    ['video', 1, false],
    ['av', undefined, false],
    ['av', true, true],
    ['splash', true, false],
  ])('%s with loop %j: %s', (type, loop, looping) => {
    expect(isLoopingBlock({ type, id: 'x', loop } as unknown as Block)).toBe(looping);
  });
});
