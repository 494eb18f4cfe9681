// @vitest-environment happy-dom
import { describe, expect, test } from 'vitest';
import { effectScope } from 'vue';
import type { GameBlock } from '../../../core/show/model';
import { fakeConsole, type FakeConsoleOptions } from '../../testing/fake-console';
import { useLayoutStore } from '../../stores/layout';
import { useLogStore } from '../../stores/log';
import { useProgramStore } from '../../stores/program';
import { useStoreAccountStore } from '../../stores/store-account';
import { installFromFile } from './install-from-file';
import { useGames } from './use-games';

const QUIZ = 'app.tarvelo.team-quiz';

function setUp(options: FakeConsoleOptions = {}) {
  const toasts: string[] = [];
  const fake = fakeConsole({ steps: { showMediaToast: (text) => void toasts.push(text) }, ...options });
  const program = useProgramStore();
  const games = effectScope().run(() => useGames())!;
  return { ...fake, program, games, toasts, log: () => useLogStore().text };
}

describe('useGames', () => {
  test('launching with no program open creates one with that block and seeks to it', async () => {
    const { program, games, toasts, commands } = setUp();
    program.installedGames = [{ gameId: QUIZ, title: 'Квиз', packageVersion: '1.0.0' }];
    await games.launchGame(QUIZ, 'Квиз');
    expect(program.show).toMatchObject({ title: 'Моя программа', version: 1, defaults: { transitionDurationMs: 500 } });
    expect(program.show!.blocks).toEqual([expect.objectContaining({ type: 'game', gameId: QUIZ, title: 'Квиз' })]);
    expect(program.show!.blocks[0]!.id).toMatch(/^blk-\d+$/);
    expect(program.currentIndex).toBe(0);
    expect(useLayoutStore()).toMatchObject({ activePanel: 'show', showMainTab: 'preview' });
    expect(commands()).toContain('tarvelo:seek');
    expect(toasts).toEqual(['Игра «Квиз» запущена на сцене']);
  });

  test('launching twice reuses the first block', async () => {
    const { program, games } = setUp();
    program.installedGames = [{ gameId: QUIZ, title: 'Квиз', packageVersion: '1.0.0' }];
    await games.launchGame(QUIZ, 'Квиз');
    await games.launchGame(QUIZ, 'Квиз');
    expect(program.show!.blocks.filter((block) => (block as GameBlock).gameId === QUIZ)).toHaveLength(1);
  });

  test('a game that is not installed is not launched but can go into the program', async () => {
    const { program, games, toasts, log } = setUp();
    await games.launchGame(QUIZ, 'Квиз');
    expect(program.show).toBeNull();
    await games.addGameToProgram(QUIZ, 'Квиз');
    expect(toasts).toEqual(['Сначала установите игру', 'Игра «Квиз» добавлена в программу']);
    expect(log()).toContain('Игра «Квиз» добавлена в программу');
    expect(program.currentIndex).toBe(-1);
  });

  test('a card takes what the catalog knows when the host names nothing', async () => {
    const { program, games } = setUp();
    const store = useStoreAccountStore();
    store.catalogGames = [
      {
        id: QUIZ,
        name: 'Командный квиз',
        slug: 'quiz',
        category: { slug: 'q', name: 'Викторины' },
        price: { free: true, amount: 0, currency: '' },
        version: null,
      },
    ];
    program.installedGames = [
      { gameId: QUIZ, title: '', packageVersion: '1.0.0' },
      { gameId: 'other', title: '', packageVersion: '2.0.0' },
    ];
    expect(games.myGames.value).toEqual([
      {
        gameId: QUIZ,
        title: 'Командный квиз',
        packageVersion: '1.0.0',
        coverUrl: '',
        category: 'Викторины',
        slug: 'quiz',
      },
      { gameId: 'other', title: 'other', packageVersion: '2.0.0', coverUrl: '', category: 'Игра', slug: '' },
    ]);
  });
});

describe('installFromFile', () => {
  test.each<[string, FakeConsoleOptions, unknown, string, string]>([
    [
      'outside the desktop host',
      { isDesktop: false },
      null,
      'Установка .tvpk доступна только в desktop-приложении',
      'Установка .tvpk доступна только в desktop-приложении',
    ],
    ['a cancelled dialog', { isDesktop: true }, null, '', 'Установка отменена'],
    [
      'a refused package',
      { isDesktop: true },
      'Подпись пакета не совпадает',
      'Подпись пакета не совпадает',
      'Ошибка установки: Подпись пакета не совпадает',
    ],
    [
      'an installed package',
      { isDesktop: true },
      { game_id: QUIZ, package_version: '1.2.0', package_path: '/p' },
      '',
      `Установлена игра: ${QUIZ} v1.2.0`,
    ],
  ])('%s', async (_, options, picked, lastError, line) => {
    const { host, program, toasts, log } = setUp(options);
    host.picked = picked as never;
    await installFromFile();
    expect(program.lastError).toBe(lastError);
    expect(log()).toContain(line);
    expect(toasts).toEqual([]);
  });
});
