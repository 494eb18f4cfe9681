import { afterEach, describe, expect, test, vi } from 'vitest';
import { effectScope } from 'vue';
import { useLogStore } from '../../stores/log';
import { useProgramStore } from '../../stores/program';
import { fakeConsole, openQuestion } from '../../testing/fake-console';
import { useProgramBuilder } from './use-program-builder';

vi.mock('../../games/game-manifest', () => ({ fetchGameManifest: async () => null }));

async function wired() {
  const fake = fakeConsole();
  await useProgramStore().refreshOperatorData();
  const wiring = effectScope().run(() => useProgramBuilder())!;
  wiring.builder.openBuilder();
  return { ...fake, ...wiring, logged: () => useLogStore().lines.map((line) => line.body) };
}

afterEach(() => {
  openQuestion()?.answer(false);
});

describe("the builder's events", () => {
  test('a save that fails on "Готово" is told in the status bar and log, and the builder stays open', async () => {
    const { builder, program, on, env, logged } = await wired();
    builder.selectBuilderBlock(0);
    builder.draftTitle = 'Правка';
    vi.spyOn(env.repos.shows, 'saveShow').mockRejectedValueOnce(new Error('хранилище недоступно'));
    await on.finish();
    expect(program.lastError).toBe('хранилище недоступно');
    expect(logged().at(-1)).toBe('Ошибка: хранилище недоступно');
    expect(builder.builderOpen).toBe(true);
  });

  test('a colour input reaches the draft, the game editor gets the game draft only', async () => {
    const { builder, on, steps } = await wired();
    const opened = vi.spyOn(steps, 'openGameEditorOnDraft');
    builder.chooseNewBlockType('visualizer');
    on.setColor(2, { target: { value: '#abcdef' } } as unknown as Event);
    expect(builder.selectedBlockDraft).toMatchObject({ colors: ['#8b7bff', '#5b8cff', '#abcdef'], palette: 'custom' });
    on.editGame();
    builder.chooseNewBlockType('game');
    on.editGame();
    expect(opened).toHaveBeenCalledOnce();
    expect(opened.mock.calls[0]![0]).toMatchObject({ type: 'game' });
  });

  test('the media paths and the game summary follow the stores', async () => {
    const { builder, props } = await wired();
    expect(props.value.mediaPathById).toEqual({ 'vid-intro': 'vid-intro.mp4', 'aud-bg': 'aud-bg.mp3' });
    builder.chooseNewBlockType('game');
    expect(props.value.gameSummary).toBe('Настройки по умолчанию');
    builder.selectedBlockDraft = { ...builder.selectedBlockDraft!, config: { questions: [{ round: 1 }] } } as never;
    expect(props.value.gameSummary).toBe('1 вопр. · 1 раунд');
  });
});
