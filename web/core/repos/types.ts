import type { LocalGame } from './game-port';
import type { MediaFolder, MediaItem } from './media-port';
import type { Show } from '../show/model';

export interface ShowRepository {
  listShows(): Promise<Show[]>;
  getShow(id: string): Promise<Show | undefined>;
  saveShow(show: Show): Promise<void>;
  deleteShow(id: string): Promise<void>;
}

export interface ImportOptions {
  blob?: Blob;
  title?: string;
  folderId?: string | null;
}

export interface MediaRepository {
  listMedia(): Promise<MediaItem[]>;
  getMedia(id: string): Promise<MediaItem | undefined>;
  importFile(path: string, options?: ImportOptions): Promise<MediaItem>;
  deleteMedia(id: string): Promise<void>;
  renameMedia(id: string, title: string): Promise<void>;
  moveMedia(id: string, folderId: string | null): Promise<void>;
  listFolders(): Promise<MediaFolder[]>;
  createFolder(name: string, parentId?: string | null): Promise<MediaFolder>;
  renameFolder(id: string, name: string): Promise<void>;
  deleteFolder(id: string): Promise<void>;
}

export interface GameRepository {
  listInstalled(): Promise<LocalGame[]>;
  getInstalled(gameId: string): Promise<LocalGame | undefined>;
  installFromTvpk(path: string): Promise<LocalGame>;
  uninstall(gameId: string): Promise<void>;
}

export interface Repositories {
  shows: ShowRepository;
  media: MediaRepository;
  games: GameRepository;
}
