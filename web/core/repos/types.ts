import type { MediaRepository } from '../media/media-repository';
import type { Show } from '../show/model';
import type { LocalGame } from './game-port';

export interface ShowRepository {
  listShows(): Promise<Show[]>;
  getShow(id: string): Promise<Show | undefined>;
  /** `text`: the show already written as JSON, when the caller has it; the copy kept is then that text. */
  saveShow(show: Show, text?: string): Promise<void>;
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
