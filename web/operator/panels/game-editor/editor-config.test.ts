import { describe, expect, test } from 'vitest';
import { MAX_EDITOR_CONFIG_CHARS, editorMessageType, refuseEditorConfig } from './editor-config';

const FORMAT = 'Редактор вернул настройку неверного формата.';
const TOO_LARGE = 'Настройка слишком большая. Уменьшите количество вопросов.';

// An object whose JSON text is exactly `length` characters: {"q":"…"} adds 8 around the text.
const sized = (length: number, letter = 'a') => ({ q: letter.repeat(length - 8) });

describe('refuseEditorConfig', () => {
  test.each<[string, unknown, string | null]>([
    ['an array', [1, 2], FORMAT],
    ['null', null, FORMAT],
    ['a number', 7, FORMAT],
    ['a text', '{"q":1}', FORMAT],
    ['nothing', undefined, FORMAT],
    ['an empty object', {}, null],
    ['exactly the limit', sized(MAX_EDITOR_CONFIG_CHARS), null],
    ['one character more', sized(MAX_EDITOR_CONFIG_CHARS + 1), TOO_LARGE],
    ['Cyrillic at the limit, a letter a character', sized(MAX_EDITOR_CONFIG_CHARS, 'ж'), null],
    ['Cyrillic one over', sized(MAX_EDITOR_CONFIG_CHARS + 1, 'ж'), TOO_LARGE],
  ])('%s', (_, config, refusal) => {
    expect(refuseEditorConfig(config)).toBe(refusal);
  });

  test('the limit is 512 × 1024 characters', () => {
    expect(MAX_EDITOR_CONFIG_CHARS).toBe(524_288);
    expect(JSON.stringify(sized(524_288)).length).toBe(524_288);
  });

  test('a configuration that cannot become JSON is refused, not thrown', () => {
    const loop: Record<string, unknown> = {};
    loop.self = loop;
    expect(refuseEditorConfig(loop)).toBe(FORMAT);
  });
});

test.each<[unknown, string | null]>([
  [{ type: 'editorReady' }, 'editorReady'],
  [{ payload: {} }, null],
  [{ type: 5 }, null],
  ['editorReady', null],
  [null, null],
])('the message type of %j is %j', (data, type) => {
  expect(editorMessageType(data)).toBe(type);
});
