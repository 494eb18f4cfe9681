import { afterEach, describe, expect, test, vi } from 'vitest';
import { nextTick } from 'vue';
import type { Show } from '../../core/show/model';
import { DEMO_GAME_ID } from '../game-ids';
import { fakeConsole, openQuestion } from '../testing/fake-console';
import { useLogStore } from './log';
import { useProgramStore } from './program';
import { PROGRAM_COPY_EVENT } from './program-copy';
import { PROGRAM_KEY } from './program-storage';

const splash = (id: string) => ({ type: 'splash' as const, id, title: `Заставка ${id}`, color: '#000' });
const fiveBlocks: Show = { id: 'show-5', title: 'Пять', version: 1, blocks: ['a', 'b', 'c', 'd', 'e'].map(splash) };

function consoleWith(stored?: unknown, options: Parameters<typeof fakeConsole>[0] = {}) {
  const storage: Record<string, string> =
    stored === undefined ? {} : { [PROGRAM_KEY]: typeof stored === 'string' ? stored : JSON.stringify(stored) };
  const fake = fakeConsole({ ...options, storage });
  return { ...fake, program: useProgramStore(), logged: () => useLogStore().lines.map((line) => line.body) };
}

async function started(stored: unknown = fiveBlocks) {
  const fake = consoleWith(stored);
  await fake.program.refreshOperatorData();
  fake.bridge.sent.length = 0;
  return fake;
}

afterEach(() => {
  openQuestion()?.answer(false);
});

describe('the refresh', () => {
  test('a fresh page loads the demo show and sends it with the base and render mode', async () => {
    const { program, logged, bridge } = consoleWith();
    await program.refreshOperatorData();
    expect(logged()).toEqual(['Загружено шоу: Демонстрационное шоу']);
    expect(program.programTitle).toBe('Демонстрационное шоу');
    expect(program.mediaItems.map((item) => item.id)).toEqual(['vid-intro', 'aud-bg']);
    expect(bridge.sent).toHaveLength(1);
    expect(bridge.sent[0]).toMatchObject({
      command: 'tarvelo:showLoaded',
      payload: {
        showId: 'show-demo',
        index: -1,
        phase: 'idle',
        overlay: 'none',
        apiBase: 'https://service.example/api/v1',
        renderProfile: 'auto',
        mediaPaths: { 'vid-intro': 'vid-intro.mp4', 'aud-bg': 'aud-bg.mp3' },
      },
    });
  });

  test('a refresh keeps the program in memory and its index, whatever storage holds', async () => {
    const { program, storage, logged } = await started();
    await program.dispatchCommand('start');
    await program.dispatchCommand('next');
    storage.items.set(PROGRAM_KEY, JSON.stringify({ ...fiveBlocks, title: 'Старая копия', blocks: [splash('x')] }));
    await program.refreshOperatorData();
    expect(program.show?.title).toBe('Пять');
    expect([program.currentIndex, program.phase]).toEqual([1, 'active']);
    expect(logged().filter((line) => line.startsWith('Программа восстановлена'))).toHaveLength(1);
  });

  test('a stored program comes back without its demo-game blocks, and is not written to the repository', async () => {
    const stored = {
      ...fiveBlocks,
      blocks: [
        splash('a'),
        { type: 'game', id: 'g', title: 'Демо', gameId: DEMO_GAME_ID },
        { type: 'pause', label: 'Без id' },
      ],
    };
    const { program, logged, env } = consoleWith(stored);
    await program.refreshOperatorData();
    expect(program.show?.blocks).toEqual([splash('a'), { type: 'pause', label: 'Без id' }]);
    expect(logged()).toEqual(['Программа восстановлена: «Пять» (2 блока)']);
    expect(await env.repos.shows.getShow('show-5')).toBeUndefined();
  });

  test.each([
    ['not JSON', '{"blocks": [', /^Сохранённая программа не читается и отброшена: .+/],
    [
      'no blocks array',
      { title: 'x', blocks: 'none' },
      'Сохранённая программа не читается и отброшена: в записи нет списка блоков',
    ],
    ['an array', [1, 2], 'Сохранённая программа не читается и отброшена: в записи нет списка блоков'],
    [
      'longer than page storage holds',
      `{"blocks":[],"title":"${'x'.repeat(9 * 1024 * 1024)}"}`,
      'Сохранённая программа не читается и отброшена: запись слишком длинная',
    ],
  ])('a stored value that is %s is reported and gives the demo show', async (_name, stored, said) => {
    const { program, logged } = consoleWith(stored);
    await program.refreshOperatorData();
    expect(program.show?.id).toBe('show-demo');
    expect(logged()).toEqual([expect.stringMatching(said), 'Загружено шоу: Демонстрационное шоу']);
  });

  test('damaged blocks are dropped one by one, a missing title and id are filled in', async () => {
    vi.useFakeTimers({ now: 1_765_000_000_000 });
    try {
      const { program, logged } = consoleWith({ blocks: [null, splash('a'), { type: 7 }, 'text', splash('b')] });
      await program.refreshOperatorData();
      expect(program.show).toMatchObject({
        id: 'show-1765000000000',
        title: 'Моя программа',
        blocks: [splash('a'), splash('b')],
      });
      expect(logged()).toEqual([
        'Программа: блок 1 повреждён и пропущен',
        'Программа: блок 3 повреждён и пропущен',
        'Программа: блок 4 повреждён и пропущен',
        'Программа восстановлена: «Моя программа» (2 блока)',
      ]);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('the copy on disk inside the desktop host', () => {
  const settled = () => new Promise((resolve) => setTimeout(resolve, 0));

  test('is what a start restores, before page storage; page storage stands in while there is none', async () => {
    const onDisk = consoleWith({ ...fiveBlocks, title: 'В памяти страницы' }, { isDesktop: true });
    onDisk.host.keptProgram = JSON.stringify(fiveBlocks);
    await onDisk.program.refreshOperatorData();
    expect(onDisk.program.show?.title).toBe('Пять');

    const upgraded = consoleWith({ ...fiveBlocks, title: 'В памяти страницы' }, { isDesktop: true });
    await upgraded.program.refreshOperatorData();
    expect(upgraded.program.show?.title).toBe('В памяти страницы');
  });

  const EMPTIED =
    'Память страницы оказалась пустой (повреждена или очищена): программа восстановлена с диска, тема и профиль отрисовки могли сброситься';

  // The engine writes page storage late: a start that quit at once may not have left the program
  // there. Only a start that found it there proves it was kept, and only then is its loss news.
  test.each([
    ['empty, never found holding a program', undefined, false, false, []],
    ['empty after a start found it holding one', undefined, true, false, [EMPTIED]],
    ['holding the program', fiveBlocks, false, true, []],
    ['holding it again after it was emptied', fiveBlocks, true, true, []],
  ])('page storage %s beside a copy on disk', async (_name, stored, heldBefore, heldAfter, said) => {
    const fake = consoleWith(stored, { isDesktop: true });
    fake.host.keptProgram = JSON.stringify(fiveBlocks);
    fake.host.pageStorageHeld = heldBefore;
    await fake.program.refreshOperatorData();
    expect(fake.program.show?.title).toBe('Пять');
    expect(fake.logged()).toEqual(['Программа восстановлена: «Пять» (5 блоков)', ...said]);
    expect(fake.host.pageStorageHeld).toBe(heldAfter);
    // Page storage holds the program again, for the next start to find.
    expect(JSON.parse(fake.storage.items.get(PROGRAM_KEY) ?? 'null')?.title).toBe('Пять');
  });

  test('a first start keeps the program it shows in page storage too, where the next start can find it', async () => {
    const first = consoleWith(undefined, { isDesktop: true });
    await first.program.refreshOperatorData();
    expect(first.logged()).toEqual(['Загружено шоу: Демонстрационное шоу']);
    expect(JSON.parse(first.storage.items.get(PROGRAM_KEY) ?? 'null')?.id).toBe('show-demo');
    expect(first.host.pageStorageHeld).toBe(false);
  });

  test('a host that cannot say whether page storage held a program warns of nothing, and says why once', async () => {
    const fake = consoleWith(undefined, { isDesktop: true });
    fake.host.keptProgram = JSON.stringify(fiveBlocks);
    fake.host.pageStorageHeldFails = true;
    await fake.program.refreshOperatorData();
    expect(fake.logged()).toEqual([
      'Программа восстановлена: «Пять» (5 блоков)',
      'Не удалось прочитать отметку памяти страницы',
    ]);
  });

  const UNWRITABLE = 'Не удалось записать отметку памяти страницы: На диске нет места';

  // On a full disk page storage loses the program without a word, and the mark that would let the
  // next start say so may not fit either: the operator hears it, and the mark is written as soon as
  // the disk takes a write again.
  test('a mark that cannot be written is said once and written when the disk has room; the warning still comes', async () => {
    const fake = consoleWith(fiveBlocks, { isDesktop: true });
    fake.host.keptProgram = JSON.stringify(fiveBlocks);
    fake.host.markUnwritable = UNWRITABLE;
    fake.program.listenProgramCopy();
    await fake.program.refreshOperatorData();
    await fake.program.changeProgram((copy) => void (copy.title = 'Пять'));
    await settled();
    expect(fake.logged()).toEqual(['Программа восстановлена: «Пять» (5 блоков)', UNWRITABLE]);
    expect(fake.host.pageStorageHeld).toBe(false);

    fake.host.markUnwritable = null;
    await fake.program.changeProgram((copy) => void (copy.title = 'Пять'));
    await settled();
    expect(fake.host.pageStorageHeld).toBe(true);
    expect(fake.logged()).toEqual(['Программа восстановлена: «Пять» (5 блоков)', UNWRITABLE]);

    // The next start finds page storage emptied, and says so.
    const next = consoleWith(undefined, { isDesktop: true });
    next.host.keptProgram = fake.host.keptProgram;
    next.host.pageStorageHeld = fake.host.pageStorageHeld;
    await next.program.refreshOperatorData();
    expect(next.logged()).toEqual(['Программа восстановлена: «Пять» (5 блоков)', EMPTIED]);
  });

  test('a mark that cannot be removed still lets page storage found emptied be told', async () => {
    const fake = consoleWith(undefined, { isDesktop: true });
    fake.host.keptProgram = JSON.stringify(fiveBlocks);
    fake.host.pageStorageHeld = true;
    fake.host.markUnwritable = UNWRITABLE;
    await fake.program.refreshOperatorData();
    expect(fake.logged()).toEqual(['Программа восстановлена: «Пять» (5 блоков)', UNWRITABLE, EMPTIED]);
  });

  test('a save that does not reach the disk is reported once per spell and shown as the error', async () => {
    const fake = consoleWith(fiveBlocks, { isDesktop: true });
    fake.program.listenProgramCopy();
    await fake.program.refreshOperatorData();
    await fake.program.changeProgram((copy) => void (copy.title = 'Сохранённая'));
    await settled();
    const full = 'Программа не сохранена на диск: На диске нет места';
    fake.host.storeFails = full;
    for (const title of ['Первая', 'Вторая']) {
      await fake.program.changeProgram((copy) => void (copy.title = title));
      await settled();
    }
    expect(fake.program.lastError).toBe(full);
    expect(fake.logged().filter((line) => line === full)).toHaveLength(1);
    // The last good copy stays what a restart finds.
    expect(JSON.parse(fake.host.keptProgram ?? '{}').title).toBe('Сохранённая');

    fake.host.storeFails = null;
    await fake.program.changeProgram((copy) => void (copy.title = 'Третья'));
    await settled();
    expect(JSON.parse(fake.host.keptProgram ?? '{}').title).toBe('Третья');
    expect(fake.logged().at(-1)).toBe('Программа снова сохраняется на диск');
  });

  test("the host's word on its copy is read only in its own shape", async () => {
    const fake = consoleWith(fiveBlocks, { isDesktop: true });
    fake.program.listenProgramCopy();
    await fake.program.refreshOperatorData();
    const before = fake.logged().length;
    for (const word of [null, 'На диске нет места', { error: 7 }, {}]) fake.host.hostEvent(PROGRAM_COPY_EVENT, word);
    expect(fake.logged()).toHaveLength(before);
    expect(fake.program.lastError).toBe('');
  });
});

describe('commands', () => {
  test('"start" goes to the stage with the step; the preview follows', async () => {
    const { program, bridge, logged } = await started();
    program.previewStep(3);
    await program.dispatchCommand('start');
    expect(bridge.sent).toEqual([
      { command: 'start' },
      { command: 'tarvelo:stepChanged', payload: { index: 0, phase: 'active' } },
    ]);
    expect([program.previewIndex, program.phaseLabel]).toEqual([0, 'Live']);
    expect(logged().at(-1)).toBe('Команда: start');
    bridge.sent.length = 0;
    await program.dispatchCommand('start');
    expect(bridge.sent.map((m) => m.command)).toEqual(['start', 'tarvelo:stepChanged']);
  });

  test('"next" on the last block is sent without a step; "repeat" always sends one', async () => {
    const { program, bridge } = await started({ ...fiveBlocks, blocks: [splash('a')] });
    await program.dispatchCommand('start');
    bridge.sent.length = 0;
    await program.dispatchCommand('next');
    await program.dispatchCommand('repeat');
    expect(bridge.sent).toEqual([
      { command: 'next' },
      { command: 'repeat' },
      { command: 'tarvelo:stepChanged', payload: { index: 0, phase: 'active' } },
    ]);
  });

  test('a stop and the black screen carry no step', async () => {
    const { program, bridge } = await started();
    await program.dispatchCommand('start');
    bridge.sent.length = 0;
    await program.dispatchCommand('blackScreen');
    expect(program.overlay).toBe('black');
    await program.dispatchCommand('stop');
    expect(bridge.sent.map((m) => m.command)).toEqual(['blackScreen', 'stop']);
    expect([program.overlay, program.phase, program.phaseLabel]).toEqual(['none', 'stopped', 'Не запущено']);
  });

  test('lighting the stage after the black screen re-shows the block that was on, or starts from the first', async () => {
    const { program, bridge } = await started();
    await program.dispatchCommand('blackScreen');
    await program.resumeAfterBlack();
    expect(bridge.sent.map((m) => m.command)).toEqual(['blackScreen', 'start', 'tarvelo:stepChanged']);
    await program.goToStep(2);
    await program.dispatchCommand('blackScreen');
    bridge.sent.length = 0;
    await program.resumeAfterBlack();
    expect(bridge.sent).toEqual([
      { command: 'tarvelo:seek', payload: { index: 2 } },
      { command: 'tarvelo:stepChanged', payload: { index: 2, phase: 'active' } },
    ]);
    expect(program.overlay).toBe('none');
  });

  test('a "start" whose check fails reaches nobody and shows the errors', async () => {
    const broken: Show = {
      id: 'b',
      title: 'Битая',
      version: 1,
      blocks: [{ type: 'video', id: 'v', title: 'Клип', mediaId: 'nope' }],
    };
    const { program, bridge, logged } = await started(broken);
    await program.dispatchCommand('start');
    expect(bridge.sent).toEqual([]);
    expect(program.phase).toBe('fallback');
    expect(program.phaseLabel).toBe('Ошибка');
    expect(program.lastError).toBe('Блок «Клип»: видео не найдено в медиатеке (nope)');
    expect(logged().at(-1)).toBe(`Ошибка: ${program.lastError}`);
  });

  test('a jump sends "tarvelo:seek" before "tarvelo:stepChanged"', async () => {
    const { program, bridge, logged } = await started();
    await program.goToStep(2);
    expect(bridge.sent).toEqual([
      { command: 'tarvelo:seek', payload: { index: 2 } },
      { command: 'tarvelo:stepChanged', payload: { index: 2, phase: 'active' } },
    ]);
    expect(logged().at(-1)).toBe('Перескок на блок 3: Заставка c');
    await program.goToStep(5);
    await program.goToStep(-1);
    expect(bridge.sent).toHaveLength(2);
  });

  test('back and next move only the preview while stopped, wrapping at both ends', async () => {
    const { program, bridge } = await started();
    program.next();
    expect(program.previewIndex).toBe(1);
    program.previewStep(0);
    program.back();
    expect(program.previewIndex).toBe(4);
    program.next();
    expect(program.previewIndex).toBe(0);
    expect(bridge.sent).toEqual([]);
    await program.dispatchCommand('start');
    await program.next();
    expect(program.currentIndex).toBe(1);
  });
});

describe('the visualizer feed', () => {
  test('sends exactly while the program holds a visualizer block', async () => {
    const sending: boolean[] = [];
    const withVisualizer = { ...fiveBlocks, blocks: [splash('a'), { type: 'visualizer', id: 'v', title: 'Огни' }] };
    const fake = fakeConsole({
      storage: { [PROGRAM_KEY]: JSON.stringify(withVisualizer) },
      steps: { setVisualizerSending: (on) => sending.push(on) },
    });
    const program = useProgramStore();
    await program.refreshOperatorData();
    await nextTick();
    const accepted = program.removeStep(1);
    openQuestion()!.answer(true);
    await accepted;
    await nextTick();
    expect(sending).toEqual([false, true, false]);
    expect(fake.bridge.sent.at(-1)?.command).toBe('tarvelo:showLoaded');
  });
});

describe('list changes', () => {
  test('moving a block keeps the current one current, persists the copy and syncs it', async () => {
    const { program, bridge, storage } = await started();
    await program.goToStep(1);
    const before = program.show;
    await program.moveStep(1, 3);
    expect(program.currentIndex).toBe(3);
    expect(program.show).not.toBe(before);
    expect(before!.blocks.map((b) => b.id)).toEqual(['a', 'b', 'c', 'd', 'e']);
    expect(program.show!.blocks.map((b) => b.id)).toEqual(['a', 'c', 'd', 'b', 'e']);
    expect(JSON.parse(storage.items.get(PROGRAM_KEY)!).blocks.map((b: { id: string }) => b.id)).toEqual([
      'a',
      'c',
      'd',
      'b',
      'e',
    ]);
    expect(bridge.sent.at(-1)).toMatchObject({ command: 'tarvelo:showLoaded', payload: { index: 3 } });
  });

  test('removing a block asks first; no keeps it, yes removes it and moves the index', async () => {
    const { program, logged } = await started();
    await program.goToStep(3);
    const declined = program.removeStep(1);
    expect(openQuestion()).toMatchObject({
      message: 'Удалить блок «Заставка b» из программы?',
      okLabel: 'Удалить',
      danger: true,
    });
    openQuestion()!.answer(false);
    await declined;
    expect(program.show!.blocks).toHaveLength(5);
    const accepted = program.removeStep(1);
    openQuestion()!.answer(true);
    await accepted;
    expect(program.show!.blocks.map((b) => b.id)).toEqual(['a', 'c', 'd', 'e']);
    expect(program.currentIndex).toBe(2);
    expect(logged().at(-1)).toBe('Блок удалён: 2');
  });

  test('a change edits a copy, never the program the console holds, and stores the edited program', async () => {
    const { program, env } = await started();
    const before = program.show!;
    await program.changeProgram((copy) => {
      copy.title = 'Новая';
      copy.blocks[0] = splash('z');
    });
    expect(before.title).toBe('Пять');
    expect(program.programTitle).toBe('Новая');
    expect(await env.repos.shows.getShow('show-5')).toEqual(program.show);
    expect(JSON.parse(env.storage!.getItem(PROGRAM_KEY)!)).toEqual(program.show);
  });

  test('a change that leaves every block in place keeps the list of blocks, any other gives a new one', async () => {
    const { program } = await started();
    const list = program.show!.blocks;
    await program.changeProgram((copy) => void (copy.title = 'Новая'));
    expect(program.show!.blocks).toBe(list);
    const edits: ((copy: Show) => void)[] = [
      (copy) => void (copy.blocks[1] = { ...splash('b'), title: 'Изменена' }),
      (copy) => void copy.blocks.push(splash('f')),
      (copy) => void copy.blocks.pop(),
      (copy) => void copy.blocks.reverse(),
    ];
    for (const edit of edits) {
      const before = program.show!.blocks;
      await program.changeProgram(edit);
      expect(program.show!.blocks).not.toBe(before);
    }
    expect(program.show!.blocks.map((b) => b.id)).toEqual(['e', 'd', 'c', 'b', 'a']);
    expect(program.show!.blocks[3]).toMatchObject({ title: 'Изменена' });
  });
});
