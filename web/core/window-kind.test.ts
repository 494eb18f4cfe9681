import { describe, expect, it } from 'vitest';
import { windowKindOf } from './window-kind';

describe('windowKindOf', () => {
  it.each([
    ['?stage=1', '', 'stage'],
    ['?stage=12', '', 'stage'],
    ['?a=b&stage=1', '', 'stage'],
    ['?stage=0', '', 'operator'],
    ['', '#stage', 'stage'],
    ['', '#/backstage', 'stage'],
    ['', '', 'operator'],
    ['?server=', '#top', 'operator'],
  ])('search %j hash %j gives %s', (search, hash, kind) => {
    expect(windowKindOf({ search, hash })).toBe(kind);
  });
});
