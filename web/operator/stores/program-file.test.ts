import { afterEach, describe, expect, test, vi } from 'vitest';
import type { Show } from '../../core/show/model';
import { DEMO_GAME_ID } from '../game-ids';
import { fakeConsole, openQuestion } from '../testing/fake-console';
import { useBuilderStore } from './builder';
import { useLogStore } from './log';
import { useProgramStore } from './program';
import { useProgramFileStore } from './program-file';
import { PROGRAM_KEY } from './program-storage';

vi.mock('../games/game-manifest', () => ({ fetchGameManifest: async () => null }));

const stored: Show = {
  id: 'show-s',
  title: 'Старая',
  version: 1,
  blocks: [
    { type: 'pause', id: 'p1', label: 'Один' },
    { type: 'pause', id: 'p2', label: 'Два' },
  ],
};

async function files(storage: Record<string, string> = { [PROGRAM_KEY]: JSON.stringify(stored) }) {
  const fake = fakeConsole({ storage });
  const program = useProgramStore();
  await program.refreshOperatorData();
  const downloads: { text: string; name: string; type: string }[] = [];
  const file = useProgramFileStore();
  file.configure({ download: (text, name, type) => void downloads.push({ text, name, type }) });
  fake.bridge.sent.length = 0;
  // Repeated lines collapse into one with a count; each repeat is listed here.
  const logged = () => useLogStore().lines.flatMap((line) => Array<string>(line.repeat).fill(line.body));
  return { ...fake, program, file, downloads, logged };
}

function chosen(text: string, size = text.length) {
  const input = { value: 'C:\\fakepath\\show.json', files: [{ size, text: async () => text }] };
  return { input, event: { target: input } as unknown as Event };
}

afterEach(() => {
  openQuestion()?.answer(false);
});

describe('saving to a file', () => {
  test('offers the program as indented JSON under its file name and logs the count', async () => {
    const { file, downloads, logged } = await files();
    file.saveProgram();
    expect(downloads).toEqual([
      { text: JSON.stringify(stored, null, 2), name: 'старая.json', type: 'application/json' },
    ]);
    expect(logged().at(-1)).toBe('Программа сохранена (2 блока)');
  });

  test('a download that fails sets the error and logs it', async () => {
    const { file, program, logged } = await files();
    file.configure({
      download: () => {
        throw new Error('нет места');
      },
    });
    file.saveProgram();
    expect(program.lastError).toBe('нет места');
    expect(logged().at(-1)).toBe('Ошибка сохранения: нет места');
  });

  test('without a program there is nothing to save', async () => {
    const { file, program, downloads, logged } = await files();
    program.show = null;
    file.saveProgram();
    expect(downloads).toEqual([]);
    expect(logged().at(-1)).toBe('Программа не загружена — нечего сохранять');
  });
});

describe('opening a file', () => {
  test('the hidden input is clicked; without it the log says so', async () => {
    const { file, logged } = await files();
    const click = vi.fn();
    file.configure({ findInput: (id) => (id === 'show-file-input' ? ({ click } as unknown as HTMLElement) : null) });
    file.loadProgram();
    expect(click).toHaveBeenCalledOnce();
    file.configure({ findInput: () => null });
    file.loadProgram();
    expect(logged().at(-1)).toBe('Ошибка: input для загрузки не найден');
  });

  test("a valid file replaces the program everywhere, resets the step and the builder's selection", async () => {
    const { file, program, env, storage, bridge, logged } = await files();
    await program.dispatchCommand('start');
    const builder = useBuilderStore();
    builder.openBuilder();
    builder.selectBuilderBlock(1);
    bridge.sent.length = 0;
    const loaded = { id: 'show-new', title: 'Новая', version: 1, blocks: [{ type: 'pause', label: 'x' }] };
    const { input, event } = chosen(JSON.stringify(loaded));
    await file.onProgramFileChange(event);
    expect(input.value).toBe('');
    expect(program.show).toMatchObject({ id: 'show-new', blocks: [{ id: 'blk-1', label: 'x' }] });
    expect([program.programTitle, program.currentIndex, program.previewIndex, program.phase]).toEqual([
      'Новая',
      -1,
      -1,
      'idle',
    ]);
    expect([builder.builderSelectedIndex, builder.selectedBlockDraft]).toEqual([-1, null]);
    expect((await env.repos.shows.getShow('show-new'))?.blocks).toHaveLength(1);
    expect(JSON.parse(storage.items.get(PROGRAM_KEY)!).id).toBe('show-new');
    expect(bridge.sent).toEqual([
      expect.objectContaining({
        command: 'tarvelo:showLoaded',
        payload: expect.objectContaining({ showId: 'show-new', index: 0, phase: 'active' }),
      }),
    ]);
    expect(logged().at(-1)).toBe('Программа загружена: «Новая» (1 блок)');
  });

  test('the same file chosen twice loads twice', async () => {
    const { file, logged } = await files();
    const text = JSON.stringify({ title: 'Т', blocks: [] });
    await file.onProgramFileChange(chosen(text).event);
    await file.onProgramFileChange(chosen(text).event);
    expect(logged().filter((line) => line.startsWith('Программа загружена'))).toHaveLength(2);
  });

  test.each([
    ['not JSON', '{"blocks": [', 'Не удалось прочитать файл: ', 'Ошибка файла: '],
    [
      'too large',
      '{}',
      'Не удалось прочитать файл: файл больше 8 МБ — это не программа',
      'Ошибка файла: файл больше 8 МБ — это не программа',
    ],
    [
      'without blocks',
      '{"title":"x"}',
      'Неверный формат файла программы',
      'Ошибка загрузки: Неверный формат файла программы',
    ],
    [
      'with a typeless block',
      '{"blocks":[{"id":"a"}]}',
      'Неверный формат файла программы',
      'Ошибка загрузки: Неверный формат файла программы',
    ],
    [
      'with a block that is text',
      '{"blocks":["pause"]}',
      'Неверный формат файла программы',
      'Ошибка загрузки: Неверный формат файла программы',
    ],
  ])('a file %s is refused and the program stays', async (kind, text, error, line) => {
    const { file, program, storage, bridge, logged } = await files();
    await file.onProgramFileChange(chosen(text, kind === 'too large' ? 9 * 1024 * 1024 : text.length).event);
    expect(program.lastError.startsWith(error)).toBe(true);
    expect(logged().at(-1)?.startsWith(line)).toBe(true);
    expect(program.show?.id).toBe('show-s');
    expect(JSON.parse(storage.items.get(PROGRAM_KEY)!).id).toBe('show-s');
    expect(bridge.sent).toEqual([]);
  });

  test('a storage that fails to keep the loaded program is logged once per spell', async () => {
    const { file, storage, logged } = await files();
    const setItem = storage.setItem;
    storage.setItem = () => {
      throw new Error('QuotaExceededError');
    };
    await file.applyLoadedProgram({ title: 'А', blocks: [] });
    await file.applyLoadedProgram({ title: 'Б', blocks: [] });
    expect(
      logged().filter((line) => line === 'Программа не сохранена в памяти страницы: QuotaExceededError'),
    ).toHaveLength(1);
    storage.setItem = setItem;
    await file.applyLoadedProgram({ title: 'В', blocks: [] });
    storage.setItem = () => {
      throw new Error('QuotaExceededError');
    };
    await file.applyLoadedProgram({ title: 'Г', blocks: [] });
    expect(
      logged().filter((line) => line === 'Программа не сохранена в памяти страницы: QuotaExceededError'),
    ).toHaveLength(2);
  });

  test('an empty file input change does nothing', async () => {
    const { file, logged } = await files();
    const before = logged().length;
    await file.onProgramFileChange({ target: { value: '', files: [] } } as unknown as Event);
    expect(logged()).toHaveLength(before);
  });

  test('a demo game block in a file is dropped before ids are given', async () => {
    const { file, program } = await files();
    await file.applyLoadedProgram({ blocks: [{ type: 'game', gameId: DEMO_GAME_ID }, { type: 'pause' }] });
    expect(program.show?.blocks).toEqual([{ type: 'pause', id: 'blk-1' }]);
    expect(program.programTitle).toBe('Моя программа');
  });
});

describe('renaming', () => {
  test('a trimmed title renames, stores, syncs and logs, every time it is asked', async () => {
    const { file, program, bridge, storage, logged } = await files();
    program.programTitle = '  Вечер  ';
    await file.renameProgram();
    await file.renameProgram();
    expect(program.show?.title).toBe('Вечер');
    expect(program.programTitle).toBe('Вечер');
    expect(JSON.parse(storage.items.get(PROGRAM_KEY)!).title).toBe('Вечер');
    expect(bridge.sent.map((message) => message.command)).toEqual(['tarvelo:showLoaded', 'tarvelo:showLoaded']);
    expect(logged().filter((line) => line === 'Программа переименована: «Вечер»')).toHaveLength(2);
  });

  test('a blank title puts the current one back', async () => {
    const { file, program, bridge } = await files();
    program.programTitle = '   ';
    await file.renameProgram();
    expect([program.programTitle, program.show?.title]).toEqual(['Старая', 'Старая']);
    expect(bridge.sent).toEqual([]);
  });
});

describe('changes at the same moment', () => {
  test('a rename and a block saved together both survive', async () => {
    const { file, program } = await files();
    const builder = useBuilderStore();
    builder.openBuilder();
    builder.selectBuilderBlock(0);
    builder.draftTitle = 'Правка';
    program.programTitle = 'Новое имя';
    // Leaving the title field to press "Сохранить блок" starts both at once.
    await Promise.all([file.renameProgram(), builder.applyBuilderChanges()]);
    expect(program.show?.title).toBe('Новое имя');
    expect(program.show?.blocks[0]).toMatchObject({ label: 'Правка' });
  });

  test('a program file loaded while a block is being saved replaces the program after it', async () => {
    const { file, program } = await files();
    const builder = useBuilderStore();
    builder.selectBuilderBlock(0);
    builder.draftTitle = 'Правка';
    await Promise.all([
      builder.applyBuilderChanges(),
      file.applyLoadedProgram({ id: 'show-f', title: 'Файл', blocks: [] }),
    ]);
    expect(program.show).toMatchObject({ id: 'show-f', blocks: [] });
  });
});
