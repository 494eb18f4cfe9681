import { describe, expect, test } from 'vitest';
import { gameEditorInfo } from './game-editor';

describe('gameEditorInfo', () => {
  test.each([
    ['editor/index.html', true],
    ['Editor.HTML', true],
    ['  editor/main-page_2.html  ', true],
    ['/editor/index.html', false],
    ['editor/../index.html', false],
    ['editor\\index.html', false],
    ['editor/index.min.html', false],
    ['editor/index.htm', false],
    ['   ', false],
    ['_editor.html', false],
    ['https://evil.example/e.html', false],
  ])('the editor path %j passes: %s', (entry, passes) => {
    const info = gameEditorInfo({ id: 'g', editor: { entry, title: 'Вопросы' } });
    expect(info.hasEditor).toBe(passes);
    expect(info.entry).toBe(passes ? entry.trim() : '');
  });

  test.each([
    ['a manifest without an editor', { id: 'g' }],
    ['no manifest', null],
    ['an editor title of blanks', { id: 'g', editor: { entry: 'e.html', title: '   ' } }],
    ['an editor title that is not text', { id: 'g', editor: { entry: 'e.html', title: 5 } }],
  ])('%s gives the default label', (_, manifest) => {
    expect(gameEditorInfo(manifest).title).toBe('Настроить игру');
  });

  test('a manifest without an editor has none', () => {
    expect(gameEditorInfo({ id: 'g' })).toEqual({ hasEditor: false, entry: '', title: 'Настроить игру' });
  });

  test('an editor title is trimmed', () => {
    expect(gameEditorInfo({ id: 'g', editor: { entry: 'e.html', title: '  Вопросы ' } }).title).toBe('Вопросы');
  });
});
