import { describe, expect, test } from 'vitest';
import { wrapText } from './wrap-text';

// Each character is one unit wide, so a line of width 10 holds ten characters.
const measure = (text: string) => [...text].length;

describe('wrapping', () => {
  test.each<[string, string, string[]]>([
    ['short text stays whole', 'раз два', ['раз два']],
    ['words move whole to the next line', 'один два три четыре', ['один два', 'три четыре']],
    ['a word exactly one line wide', 'абвгдежзий к', ['абвгдежзий', 'к']],
    ['a word wider than a line is cut', 'абвгдежзийклмн о', ['абвгдежзий', 'клмн о']],
    ['own line breaks and empty lines stay', 'раз\n\nдва', ['раз', '', 'два']],
    ['an emoji is one character, never split', '🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉', ['🎉🎉🎉🎉🎉🎉🎉🎉🎉🎉', '🎉']],
    ['empty text is one empty line', '', ['']],
  ])('%s', (_, text, lines) => {
    expect(wrapText(text, 10, measure)).toEqual(lines);
  });
});
