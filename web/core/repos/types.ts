import type { MediaRepository } from '../media/media-repository';
import type { Show } from '../show/model';
import type { LocalGame } from './game-port';

export interface ShowRepository {
  listShows(): Promise<Show[]>;
  getShow(id: string): Promise<Show | undefined>;
  saveShow(show: Show): Promise<void>;
  deleteShow(id: string): Promise<void>;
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
