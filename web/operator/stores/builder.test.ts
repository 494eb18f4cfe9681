import { flushPromises } from '@vue/test-utils';
import { afterEach, describe, expect, test, vi } from 'vitest';
import type { Block, Show } from '../../core/show/model';
import { fakeConsole, openQuestion } from '../testing/fake-console';
import { TIPS_KEY, useBuilderStore } from './builder';
import { useLogStore } from './log';
import { useProgramStore } from './program';
import { useStageLinkStore } from './stage-link';
import { PROGRAM_KEY } from './program-storage';

const manifests = vi.hoisted(() => new Map<string, unknown>());
vi.mock('../games/game-manifest', () => ({
  fetchGameManifest: async (gameId: string) => manifests.get(gameId) ?? null,
}));

const pause = (id: string, label = `Пауза ${id}`): Block => ({ type: 'pause', id, label });
const program = (blocks: Block[]): Show => ({ id: 'show-b', title: 'Программа', version: 1, blocks });

/** A fake of the confirmation: records each question and answers it as told. */
function answering(...answers: boolean[]) {
  const asked: string[] = [];
  const stop = setInterval(() => {
    const request = openQuestion();
    if (!request) return;
    asked.push(request.message);
    request.answer(answers.shift() ?? false);
  }, 0);
  return { asked, stop: () => clearInterval(stop) };
}

async function builderOn(
  blocks: Block[] = ['a', 'b', 'c', 'd', 'e'].map((id) => pause(id)),
  options: Parameters<typeof fakeConsole>[0] = {},
) {
  const fake = fakeConsole({
    ...options,
    storage: { [PROGRAM_KEY]: JSON.stringify(program(blocks)), ...options.storage },
  });
  const store = useProgramStore();
  await store.refreshOperatorData();
  const builder = useBuilderStore();
  builder.openBuilder();
  const logged = () => useLogStore().lines.map((line) => line.body);
  return { ...fake, program: store, builder, logged };
}

let confirm: ReturnType<typeof answering> | undefined;
afterEach(() => {
  confirm?.stop();
  confirm = undefined;
  openQuestion()?.answer(false);
});

describe('closing and finishing', () => {
  // [draft state, answer, asks, stays open, blocks written]
  const cases = [
    ['no draft', 'close', true, null, false, 5],
    ['clean existing draft', 'close', true, null, false, 5],
    [
      'dirty existing draft',
      'close',
      false,
      'Есть несохранённые изменения. Закрыть конструктор без сохранения?',
      true,
      5,
    ],
    [
      'dirty existing draft',
      'close',
      true,
      'Есть несохранённые изменения. Закрыть конструктор без сохранения?',
      false,
      5,
    ],
    ['new draft', 'close', false, 'Есть несохранённые изменения. Закрыть конструктор без сохранения?', true, 5],
    ['new draft', 'close', true, 'Есть несохранённые изменения. Закрыть конструктор без сохранения?', false, 5],
    ['no draft', 'finish', true, null, false, 5],
    ['clean existing draft', 'finish', true, null, false, 5],
    ['dirty existing draft', 'finish', false, null, false, 5],
    ['new draft', 'finish', false, 'Блок ещё не добавлен в программу. Закрыть без добавления?', true, 5],
    ['new draft', 'finish', true, 'Блок ещё не добавлен в программу. Закрыть без добавления?', false, 5],
  ] as const;

  test.each(cases)('%s, %s, answered %s: asks %j, stays open %s', async (state, action, yes, question, open, count) => {
    const { builder, program: store } = await builderOn();
    if (state !== 'no draft' && state !== 'new draft') builder.selectBuilderBlock(1);
    if (state === 'dirty existing draft') builder.draftTitle = 'Изменено';
    if (state === 'new draft') builder.chooseNewBlockType('splash');
    confirm = answering(yes);
    await (action === 'close' ? builder.requestCloseBuilder() : builder.finishBuilder());
    expect(confirm.asked).toEqual(question ? [question] : []);
    expect(builder.builderOpen).toBe(open);
    expect(store.show?.blocks).toHaveLength(count);
    if (state === 'dirty existing draft' && action === 'finish')
      expect(store.show?.blocks[1]).toMatchObject({ label: 'Изменено' });
    else expect(store.show?.blocks[1]).toMatchObject({ label: 'Пауза b' });
  });

  test('a finish whose save fails stays open and tells the caller', async () => {
    const { builder, env } = await builderOn();
    builder.selectBuilderBlock(0);
    builder.draftTitle = 'Изменено';
    vi.spyOn(env.repos.shows, 'saveShow').mockRejectedValueOnce(new Error('хранилище недоступно'));
    await expect(builder.finishBuilder()).rejects.toThrow('хранилище недоступно');
    expect(builder.builderOpen).toBe(true);
    expect(builder.builderDirty).toBe(true);
  });

  test('closing keeps the draft; the next opening starts without one', async () => {
    const { builder } = await builderOn();
    builder.selectBuilderBlock(2);
    builder.closeBuilder();
    expect(builder.selectedBlockDraft).not.toBeNull();
    builder.openBuilder();
    expect([builder.selectedBlockDraft, builder.builderSelectedIndex]).toEqual([null, -1]);
  });
});

describe('selecting blocks', () => {
  test('selecting the selected row does nothing, even when dirty', async () => {
    const { builder } = await builderOn();
    builder.selectBuilderBlock(1);
    builder.draftTitle = 'Изменено';
    confirm = answering(true);
    await builder.selectBuilderBlockSafe(1);
    expect(confirm.asked).toEqual([]);
    expect(builder.draftTitle).toBe('Изменено');
  });

  test.each([
    [false, 1, 'Изменено'],
    [true, 3, 'Пауза d'],
  ])('another row over a dirty draft, answered %s, leaves the selection at %i', async (yes, index, title) => {
    const { builder } = await builderOn();
    builder.selectBuilderBlock(1);
    builder.draftTitle = 'Изменено';
    confirm = answering(yes);
    await builder.selectBuilderBlockSafe(3);
    expect(confirm.asked).toEqual(['Несохранённые изменения будут потеряны. Перейти к другому блоку?']);
    expect([builder.builderSelectedIndex, builder.draftTitle]).toEqual([index, title]);
  });

  test('a selection out of range leaves no draft', async () => {
    const { builder } = await builderOn();
    builder.selectBuilderBlock(9);
    expect([builder.builderSelectedIndex, builder.selectedBlockDraft]).toEqual([9, null]);
  });
});

describe('the selection follows its block', () => {
  test.each([
    [1, 'move', [1, 3], 3],
    [3, 'move', [0, 4], 2],
    [1, 'move', [3, 0], 2],
    [1, 'move', [1, 1], 1],
    [1, 'move', [1, 7], 1],
  ] as const)('selected %i, %s %j: selected %i, still the same block', async (selected, _, [from, to], after) => {
    const { builder, program: store } = await builderOn();
    builder.selectBuilderBlock(selected);
    builder.draftTitle = 'Правка';
    await builder.moveStep(from, to);
    expect(builder.builderSelectedIndex).toBe(after);
    await builder.applyBuilderChanges();
    expect(store.show?.blocks[after]).toMatchObject({ id: ['a', 'b', 'c', 'd', 'e'][selected], label: 'Правка' });
  });

  test.each([
    [3, 1, true, 2, 'd'],
    [1, 3, true, 1, 'b'],
    [1, 1, true, -1, null],
    [1, 1, false, 1, 'b'],
  ])('selected %i, removing %i (confirmed %s): selected %i', async (selected, removed, yes, after, draftId) => {
    const { builder } = await builderOn();
    builder.selectBuilderBlock(selected);
    confirm = answering(yes);
    await builder.removeStep(removed);
    expect(builder.builderSelectedIndex).toBe(after);
    expect(builder.selectedBlockDraft?.id ?? null).toBe(draftId);
    expect(builder.builderDirty).toBe(false);
  });

  test('a new-block draft survives a removal and is still added as new', async () => {
    const { builder, program: store } = await builderOn();
    builder.chooseNewBlockType('pause');
    confirm = answering(true);
    await builder.removeStep(0);
    await builder.applyBuilderChanges();
    expect(store.show?.blocks.map((block) => block.type)).toEqual(['pause', 'pause', 'pause', 'pause', 'pause']);
    expect(builder.builderSelectedIndex).toBe(4);
  });
});

describe('writing the draft', () => {
  test('adding appends a copy, selects it, stores, persists and syncs', async () => {
    const { builder, program: store, bridge, storage, env, logged } = await builderOn([pause('a')]);
    builder.chooseNewBlockType('splash');
    builder.draftTitle = 'Открытие';
    bridge.sent.length = 0;
    await builder.applyBuilderChanges();
    expect(store.show?.blocks[1]).toMatchObject({ type: 'splash', title: 'Открытие', color: '#1e3a8a' });
    expect(builder.builderSelectedIndex).toBe(1);
    expect(builder.builderDirty).toBe(false);
    expect(builder.selectedBlockDraft).not.toBe(store.show?.blocks[1]);
    expect(JSON.parse(storage.items.get(PROGRAM_KEY)!).blocks).toHaveLength(2);
    expect((await env.repos.shows.getShow('show-b'))?.blocks).toHaveLength(2);
    expect(env.runtime.getShow()?.blocks).toHaveLength(2);
    expect(bridge.sent.map((message) => message.command)).toEqual(['tarvelo:showLoaded']);
    expect(logged()).toContain('Блок добавлен: Открытие');
  });

  test('a double press adds a new block once', async () => {
    const { builder, program: store } = await builderOn([pause('a')]);
    builder.chooseNewBlockType('splash');
    await Promise.all([builder.applyBuilderChanges(), builder.applyBuilderChanges()]);
    expect(store.show?.blocks).toHaveLength(2);
  });

  test('saving replaces the selected block and keeps it selected', async () => {
    const { builder, program: store, logged } = await builderOn();
    builder.selectBuilderBlock(2);
    builder.draftTitle = 'Перерыв';
    await builder.applyBuilderChanges();
    expect(store.show?.blocks[2]).toEqual({ type: 'pause', id: 'c', label: 'Перерыв' });
    expect([builder.builderSelectedIndex, builder.builderDirty]).toEqual([2, false]);
    expect(logged()).toContain('Блок обновлён: Перерыв');
  });

  test('editing the draft never touches the program until applied', async () => {
    const { builder, program: store } = await builderOn();
    builder.selectBuilderBlock(0);
    (builder.selectedBlockDraft as { label: string }).label = 'Правка';
    expect(store.show?.blocks[0]).toMatchObject({ label: 'Пауза a' });
    expect(builder.builderDirty).toBe(true);
    builder.cancelDraftEdits();
    expect([builder.builderDirty, builder.draftTitle]).toEqual([false, 'Пауза a']);
  });

  test('cancelling a new draft drops it', async () => {
    const { builder } = await builderOn();
    builder.chooseNewBlockType('chat');
    builder.cancelDraftEdits();
    expect(builder.selectedBlockDraft).toBeNull();
  });

  test('new blocks carry no game version', async () => {
    const { builder, program: store } = await builderOn();
    store.installedGames = [{ gameId: 'com.example.quiz', title: 'Квиз', packageVersion: '2.1.0' }];
    builder.chooseNewBlockType('game');
    expect(builder.selectedBlockDraft).toMatchObject({ type: 'game', gameId: 'com.example.quiz', title: 'Игра' });
    expect(builder.selectedBlockDraft).not.toHaveProperty('packageVersion');
  });

  test.each([
    [false, false, false],
    [true, false, true],
    [true, true, false],
  ])(
    'showing a new draft on the stage (desktop %s, stage open %s) adds, selects and seeks; opens the window: %s',
    async (isDesktop, open, opens) => {
      const { builder, program: store, host, bridge, logged } = await builderOn([pause('a')], { isDesktop });
      host.open = open;
      useStageLinkStore().stageOpen = open;
      builder.chooseNewBlockType('pause');
      bridge.sent.length = 0;
      await builder.showDraftOnStage();
      expect(builder.builderSelectedIndex).toBe(1);
      expect(store.currentIndex).toBe(1);
      expect(bridge.sent.map((message) => message.command)).toEqual([
        'tarvelo:showLoaded',
        'tarvelo:seek',
        'tarvelo:stepChanged',
      ]);
      expect(useStageLinkStore().stageOpen).toBe(isDesktop);
      expect(host.open).toBe(open || opens);
      expect(logged().at(-1)).toBe('Блок показан на сцене');
    },
  );

  test('a stage window that fails to open does not stop the block', async () => {
    const { builder, program: store, host } = await builderOn([pause('a')], { isDesktop: true });
    host.openFails = 'нет дисплея';
    builder.selectBuilderBlock(0);
    await builder.showDraftOnStage();
    expect(store.currentIndex).toBe(0);
  });
});

describe("a game block's version", () => {
  test('is dropped when another game is chosen for the block, kept when the block is only selected', async () => {
    const quiz: Block = { type: 'game', id: 'g1', title: 'Квиз', gameId: 'com.example.quiz', packageVersion: '2.1.0' };
    const other: Block = { type: 'game', id: 'g2', title: 'Другая', gameId: 'org.other', packageVersion: '1.0.0' };
    const { builder } = await builderOn([quiz, other]);
    builder.selectBuilderBlock(0);
    await flushPromises();
    builder.selectBuilderBlock(1);
    await flushPromises();
    expect(builder.selectedBlockDraft).toEqual(other);
    (builder.selectedBlockDraft as { gameId: string }).gameId = 'com.example.quiz';
    await flushPromises();
    expect(builder.selectedBlockDraft).toEqual({ type: 'game', id: 'g2', title: 'Другая', gameId: 'com.example.quiz' });
  });
});

describe('the visualizer draft', () => {
  test('a custom colour switches the palette to custom and keeps the other two', async () => {
    const { builder } = await builderOn();
    builder.chooseNewBlockType('visualizer');
    builder.setVisualizerColor(1, '#123456');
    expect(builder.selectedBlockDraft).toMatchObject({ palette: 'custom', colors: ['#8b7bff', '#123456', '#3ee0a1'] });
  });

  test('a shuffle gives a new look with two-decimal numbers and keeps the rest', async () => {
    const { builder } = await builderOn();
    builder.chooseNewBlockType('visualizer');
    builder.draftTitle = 'Свет';
    builder.shuffleVisualizerDraft();
    const draft = builder.selectedBlockDraft as Record<string, unknown>;
    expect(draft).toMatchObject({ title: 'Свет', type: 'visualizer', randomize: false });
    for (const key of ['sensitivity', 'smoothing', 'glow'])
      expect(Number((draft[key] as number).toFixed(2))).toBe(draft[key]);
    expect(typeof draft.background).toBe('string');
  });
});

describe('the tips banner', () => {
  test.each([
    [{}, true],
    [{ [TIPS_KEY]: 'off' }, false],
    [{ [TIPS_KEY]: 'on' }, true],
  ])('with storage %j it starts open: %s', async (storage, open) => {
    const { builder } = await builderOn(undefined, { storage });
    expect(builder.builderTipsOpen).toBe(open);
  });

  test('dismissing stores "off"', async () => {
    const { builder, storage } = await builderOn();
    builder.dismissBuilderTips();
    expect([builder.builderTipsOpen, storage.items.get(TIPS_KEY)]).toEqual([false, 'off']);
  });
});

describe('the game editor button', () => {
  test("follows the draft's game and drops a late answer for another", async () => {
    manifests.set('g.edit', { id: 'g.edit', editor: { entry: 'editor/index.html', title: 'Вопросы' } });
    const { builder } = await builderOn();
    builder.chooseNewBlockType('game');
    (builder.selectedBlockDraft as { gameId: string }).gameId = 'g.edit';
    await flushPromises();
    expect(builder.gameEditorInfo).toEqual({ hasEditor: true, entry: 'editor/index.html', title: 'Вопросы' });
    (builder.selectedBlockDraft as { gameId: string }).gameId = 'g.none';
    await flushPromises();
    expect(builder.gameEditorInfo).toEqual({ hasEditor: false, entry: '', title: 'Настроить игру' });
    (builder.selectedBlockDraft as { gameId: string }).gameId = '';
    await flushPromises();
    expect(builder.gameEditorInfo).toBeNull();
  });
});

describe("the game editor's answer for a draft", () => {
  const game = (id: string): Block => ({
    type: 'game',
    id,
    title: 'Квиз',
    gameId: 'app.tarvelo.team-quiz',
    config: { rounds: 1 },
  });

  test('reaches the draft it was opened for and no other', async () => {
    const { builder } = await builderOn([game('g1'), game('g2')]);
    builder.selectBuilderBlock(0);
    builder.applyDraftGameConfig('g1', { rounds: 3 });
    expect(builder.selectedBlockDraft).toMatchObject({ id: 'g1', config: { rounds: 3 } });
    builder.selectBuilderBlock(1);
    builder.applyDraftGameConfig('g1', { rounds: 9 });
    expect(builder.selectedBlockDraft).toMatchObject({ id: 'g2', config: { rounds: 1 } });
  });
});
