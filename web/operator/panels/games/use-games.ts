import { computed } from 'vue';
import type { GameBlock, Show } from '../../../core/show/model';
import { useEnvStore } from '../../stores/env';
import { useLayoutStore } from '../../stores/layout';
import { useLogStore } from '../../stores/log';
import { useProgramStore } from '../../stores/program';
import { useStoreAccountStore } from '../../stores/store-account';
import { useConsoleStepsStore } from '../../console-steps';

export interface MyGameCard {
  gameId: string;
  title: string;
  packageVersion: string;
  coverUrl: string;
  category: string;
  slug: string;
}

const NEW_PROGRAM_TITLE = 'Моя программа';

/** The installed games and putting a game into the program. */
export function useGames() {
  const env = useEnvStore().get();
  const program = useProgramStore();
  const layout = useLayoutStore();
  const store = useStoreAccountStore();
  const { log } = useLogStore();
  const toast = (text: string) => useConsoleStepsStore().steps.showMediaToast(text);

  const installedIds = computed(() => new Set(program.installedGames.map((game) => game.gameId)));
  const isGameInstalled = (gameId: string) => installedIds.value.has(gameId);
  const myGames = computed<MyGameCard[]>(() =>
    program.installedGames.map((entry) => {
      const listed = store.catalogGame(entry.gameId);
      return {
        gameId: entry.gameId,
        title: entry.title || listed?.name || entry.gameId,
        packageVersion: entry.packageVersion,
        coverUrl: listed?.coverUrl ?? '',
        category: listed?.category?.name ?? 'Игра',
        slug: listed?.slug ?? '',
      };
    }),
  );

  async function openNewProgram(): Promise<void> {
    const now = env.now();
    const fresh: Show = {
      id: `show-${now}`,
      title: NEW_PROGRAM_TITLE,
      version: 1,
      defaults: { transitionDurationMs: 500 },
      blocks: [],
    };
    program.show = fresh;
    program.programTitle = fresh.title;
    env.runtime.loadShowData(fresh);
    await env.repos.shows.saveShow(fresh);
    program.syncShowToStage();
  }

  /** The index of the program's block of this game, added at the end when there is none. */
  async function ensureGameBlock(gameId: string, title: string): Promise<number> {
    if (!program.show) await openNewProgram();
    const existing = program.show!.blocks.findIndex((block) => block.type === 'game' && block.gameId === gameId);
    if (existing >= 0) return existing;
    const block: GameBlock = { type: 'game', id: `blk-${env.now()}`, title, gameId };
    await program.changeProgram((copy) => void copy.blocks.push(block));
    log(`Игра «${title}» добавлена в программу`);
    return program.show!.blocks.length - 1;
  }

  async function addGameToProgram(gameId: string, title: string): Promise<void> {
    if ((await ensureGameBlock(gameId, title)) >= 0) toast(`Игра «${title}» добавлена в программу`);
  }

  async function launchGame(gameId: string, title: string): Promise<void> {
    if (!isGameInstalled(gameId)) {
      toast('Сначала установите игру');
      return;
    }
    const index = await ensureGameBlock(gameId, title);
    if (index < 0) return;
    layout.activePanel = 'show';
    layout.showMainTab = 'preview';
    await program.goToStep(index);
    toast(`Игра «${title}» запущена на сцене`);
  }

  return { installedIds, isGameInstalled, myGames, ensureGameBlock, launchGame, addGameToProgram };
}
