import type { InstalledGame } from '../host/host-records';
import type { GameHost, LocalGame } from './game-port';
import type { GameRepository } from './types';

function fromHost(game: InstalledGame, installedAt: string): LocalGame {
  return {
    gameId: game.game_id,
    packageVersion: game.package_version,
    sdkVersion: '1.0',
    packagePath: game.package_path,
    title: game.title,
    network: false,
    installedAt,
  };
}

export interface GameRepositoryOptions {
  host: GameHost;
  isDesktopHost: () => boolean;
  now?: () => Date;
}

export function createGameRepository({
  host,
  isDesktopHost,
  now = () => new Date(),
}: GameRepositoryOptions): GameRepository {
  const installed: LocalGame[] = [];

  async function listInstalled(): Promise<LocalGame[]> {
    const games = installed.map((game) => ({ ...game }));
    if (!isDesktopHost()) return games;
    try {
      const listedAt = now().toISOString();
      for (const game of await host.listInstalledGames()) {
        if (!games.some((known) => known.gameId === game.game_id)) games.push(fromHost(game, listedAt));
      }
    } catch {
      // The host's list is a bonus here; the games installed through this page still count.
    }
    return games;
  }

  return {
    listInstalled,
    async getInstalled(gameId) {
      return (await listInstalled()).find((game) => game.gameId === gameId);
    },
    async installFromTvpk(path) {
      const result = await host.installGame(path);
      const game = fromHost({ ...result, title: result.game_id }, now().toISOString());
      installed.push(game);
      return { ...game };
    },
    async uninstall(gameId) {
      await host.uninstallGame(gameId);
      const at = installed.findIndex((game) => game.gameId === gameId);
      if (at >= 0) installed.splice(at, 1);
    },
  };
}
