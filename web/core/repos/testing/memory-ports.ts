import type { InstalledGame } from '../../host/host-records';
import type { MediaMetaStore } from '../../media/media-meta';
import { createMediaRepository } from '../../media/media-repository';
import type { MediaMeta } from '../../media/media-types';
import type { GameHost } from '../game-port';
import { createLocalRepositories } from '../local-repositories';
import type { Repositories } from '../types';

export interface FakeGameHost extends GameHost {
  desktop: boolean;
  games: InstalledGame[];
  listFails: boolean;
}

export function fakeGameHost(games: InstalledGame[] = [], desktop = true): FakeGameHost {
  const host: FakeGameHost = {
    desktop,
    games,
    listFails: false,
    async listInstalledGames() {
      if (host.listFails) throw new Error('host gone');
      return host.games.map((game) => ({ ...game }));
    },
    async installGame(pkgPath) {
      const gameId = pkgPath.replace(/^.*\//, '').replace(/\.tvpk$/, '');
      return { game_id: gameId, package_version: '1.0.0', package_path: `/data/games/${gameId}/1.0.0` };
    },
    async uninstallGame(gameId) {
      host.games = host.games.filter((game) => game.game_id !== gameId);
    },
  };
  return host;
}

function memoryMeta(stored: MediaMeta | null): MediaMetaStore {
  let meta = stored;
  return {
    read: async () => (meta ? { status: 'stored', meta: structuredClone(meta) } : { status: 'none' }),
    write: async (next) => {
      meta = structuredClone(next);
    },
  };
}

/** A repository set on a media list and a game host held in memory. */
export function memoryRepositories(stored: MediaMeta | null = null, host: FakeGameHost = fakeGameHost()): Repositories {
  const blobs = { saveBlob: async () => {}, deleteBlob: async () => {} };
  return createLocalRepositories({
    media: createMediaRepository({ meta: memoryMeta(stored), blobs }),
    host,
    isDesktopHost: () => host.desktop,
    now: () => new Date('2026-03-01T10:00:00.000Z'),
  });
}
