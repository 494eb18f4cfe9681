import type { GameHostPort, InstalledGame } from '../game-port';
import type { MediaKind, MediaMeta, MediaStorePort } from '../media-port';

const TYPES: Record<string, string> = { mp4: 'video/mp4', mp3: 'audio/mpeg', png: 'image/png' };

/** A media store held in memory, whose reads and writes a test can make fail. */
export interface MemoryMediaStore extends MediaStorePort {
  stored: MediaMeta | null;
  blobs: Map<string, Blob>;
  failReads: boolean;
  failBlobSaves: boolean;
  writes: number;
}

export function memoryMediaStore(stored: MediaMeta | null = null): MemoryMediaStore {
  const store: MemoryMediaStore = {
    stored,
    blobs: new Map(),
    failReads: false,
    failBlobSaves: false,
    writes: 0,
    async readMeta() {
      if (store.failReads) throw new Error('read failed');
      return store.stored && structuredClone(store.stored);
    },
    async writeMeta(meta) {
      store.writes += 1;
      store.stored = structuredClone(meta);
    },
    async saveBlob(key, blob) {
      if (store.failBlobSaves) throw new Error('Не удалось сохранить файл');
      store.blobs.set(key, blob);
    },
    async deleteBlob(key) {
      store.blobs.delete(key);
    },
    mimeFromExtension(name) {
      return TYPES[name.slice(name.lastIndexOf('.') + 1).toLowerCase()] ?? 'application/octet-stream';
    },
    mediaKindFromMime(mime): MediaKind {
      if (mime.startsWith('video/')) return 'video';
      if (mime.startsWith('audio/')) return 'audio';
      return 'image';
    },
  };
  return store;
}

export interface FakeGameHost extends GameHostPort {
  desktop: boolean;
  games: InstalledGame[];
  listFails: boolean;
}

export function fakeGameHost(games: InstalledGame[] = [], desktop = true): FakeGameHost {
  const host: FakeGameHost = {
    desktop,
    games,
    listFails: false,
    isDesktopHost: () => host.desktop,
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
