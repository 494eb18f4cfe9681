// @vitest-environment happy-dom
import { describe, expect, test } from 'vitest';
import type { GameBlock, Show } from '../../core/show/model';
import { fakeConsole } from '../testing/fake-console';
import { useGameEditorStore } from './game-editor';
import { useLogStore } from './log';
import { useProgramStore } from './program';

const quiz = (id: string, gameId = 'app.tarvelo.team-quiz'): GameBlock => ({
  type: 'game',
  id,
  title: `Квиз ${id}`,
  gameId,
});
const pause = { type: 'pause', id: 'p', label: 'Пауза' } as const;

async function setUp(blocks: Show['blocks'], current: number) {
  const { env } = fakeConsole();
  const program = useProgramStore();
  const show: Show = { id: 's', title: 'Вечер', version: 1, blocks };
  env.runtime.loadShowData(show);
  program.show = show;
  await program.goToStep(current);
  expect(program.currentIndex).toBe(current);
  return { program, editor: useGameEditorStore(), log: () => useLogStore().text };
}

const configOf = (show: Show | null, index: number) => (show!.blocks[index] as GameBlock).config;

describe('saving a game configuration', () => {
  test('live: goes into the block the editor was opened for, though the show has moved on', async () => {
    const { program, editor, log } = await setUp([quiz('a'), pause, quiz('b')], 0);
    editor.openLiveGameEditor();
    await program.goToStep(2);
    await editor.saveGameConfig({ title: 'Финал' });
    expect(configOf(program.show, 0)).toEqual({ title: 'Финал' });
    expect(configOf(program.show, 2)).toBeUndefined();
    expect(log()).toContain('Настройка игры сохранена в программу');
    expect(editor.editorOpen).toBe(false);
  });

  test('live: a block moved meanwhile is found by its id', async () => {
    const { program, editor } = await setUp([quiz('a'), quiz('b')], 1);
    editor.openLiveGameEditor();
    await program.changeProgram((copy) => copy.blocks.reverse());
    await editor.saveGameConfig({ round: 2 });
    expect(program.show!.blocks.map((block) => (block as GameBlock).config)).toEqual([{ round: 2 }, undefined]);
  });

  test('live: a block removed or replaced by another game is not written', async () => {
    const { program, editor, log } = await setUp([quiz('a'), quiz('b')], 0);
    editor.openLiveGameEditor();
    await program.changeProgram((copy) => void (copy.blocks[0] = quiz('a', 'other.game')));
    await editor.saveGameConfig({ x: 1 });
    expect(program.show!.blocks.map((block) => (block as GameBlock).config)).toEqual([undefined, undefined]);
    expect(program.lastError).toBe('Блок игры, для которого открывали настройку, больше не в программе');
    expect(log()).toContain('Не удалось сохранить настройку игры: Блок игры');
  });

  test('draft: hands the configuration to the builder and leaves the program alone', async () => {
    const { program, editor, log } = await setUp([quiz('a')], 0);
    const applied: unknown[] = [];
    editor.openDraftGameEditor(quiz('draft'), (config) => applied.push(config));
    const before = program.show;
    await editor.saveGameConfig({ q: 1 });
    expect(applied).toEqual([{ q: 1 }]);
    expect(program.show).toBe(before);
    expect(log()).toContain('Настройка игры обновлена — не забудьте применить изменения блока');
  });

  test('the live editor opens only on a game block, with the installed title', async () => {
    const { program, editor } = await setUp([pause, quiz('a')], 0);
    editor.openLiveGameEditor();
    expect(editor.editorOpen).toBe(false);
    program.installedGames = [{ gameId: 'app.tarvelo.team-quiz', title: 'Командный квиз', packageVersion: '1.0.0' }];
    await program.goToStep(1);
    editor.openLiveGameEditor();
    expect([editor.editorOpen, editor.gameTitle, editor.config]).toEqual([true, 'Командный квиз', null]);
  });
});
