import { describe, expect, test } from 'vitest';
import { MISSING_MARK, astralGlyphs, restoreStandIns, splitRuns, standIn } from './pdf-glyphs';

const face = (has: (codePoint: number) => boolean) => ({ has });
const cyrillic = face((cp) => cp < 0x500 || cp === 0xfffd);
const emoji = face((cp) => cp >= 0x1f300 && cp <= 0x1f6ff);
const han = face((cp) => cp >= 0x4e00 && cp <= 0x9fff);

describe('runs of one font', () => {
  test.each<[string, string, Array<[number, string]>]>([
    ['one font', 'Горько!', [[0, 'Горько!']]],
    [
      'emoji through their stand-ins',
      'Ура 🎉!',
      [
        [0, 'Ура '],
        [1, standIn(0x1f389)!],
        [0, '!'],
      ],
    ],
    [
      'three fonts',
      'да 中 🎉',
      [
        [0, 'да '],
        [2, '中'],
        [0, ' '],
        [1, standIn(0x1f389)!],
      ],
    ],
    ['joiners and variation selectors draw nothing', '👨‍👩\uFE0F', [[1, standIn(0x1f468)! + standIn(0x1f469)!]]],
    ['no font: the mark', 'a𝔘b\uD83C', [[0, `a${MISSING_MARK}b${MISSING_MARK}`]]],
    ['a stand-in in the text itself is no emoji', `x${standIn(0x1f389)!}`, [[0, `x${MISSING_MARK}`]]],
  ])('%s', (_, text, runs) => {
    expect(splitRuns(text, [cyrillic, emoji, han]).map((r) => [r.face, r.text])).toEqual(runs);
  });
});

test('the text layer gets the real emoji back, and leaves other entries alone', () => {
  const party = standIn(0x1f389)!.charCodeAt(0).toString(16);
  expect(restoreStandIns(`<0010><${party}>\n<0011><0416>`)).toBe('<0010><d83cdf89>\n<0011><0416>');
});

test('a font cut short gives no emoji map and no failure', () => {
  const header = new Uint8Array(64);
  new DataView(header.buffer).setUint16(4, 200);
  expect(astralGlyphs(header).size).toBe(0);
  expect(astralGlyphs(new Uint8Array(3)).size).toBe(0);
});
