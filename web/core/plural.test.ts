import { describe, expect, test } from 'vitest';
import { countText, pluralForm, type PluralForms } from './plural';

const FRAMES: PluralForms = ['кадр', 'кадра', 'кадров'];

describe('Russian counted nouns', () => {
  test.each([
    [0, '0 кадров'],
    [1, '1 кадр'],
    [2, '2 кадра'],
    [4, '4 кадра'],
    [5, '5 кадров'],
    [11, '11 кадров'],
    [12, '12 кадров'],
    [14, '14 кадров'],
    [21, '21 кадр'],
    [22, '22 кадра'],
    [25, '25 кадров'],
    [101, '101 кадр'],
    [111, '111 кадров'],
    [112, '112 кадров'],
    [1004, '1004 кадра'],
    [-1, '-1 кадр'],
    [1.5, '1.5 кадра'],
  ])('%d → %s', (count, text) => {
    expect(countText(count, FRAMES)).toBe(text);
  });

  test('a count that is no number takes the form of many', () => {
    expect(pluralForm(Number.NaN, FRAMES)).toBe('кадров');
  });
});
