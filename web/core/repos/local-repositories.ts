import { demoShow } from './demo-content';
import type { GameHostPort } from './game-port';
import { createGameRepository } from './game-repository';
import type { MediaStorePort } from './media-port';
import { createMediaRepository } from './media-repository';
import { createShowRepository } from './show-repository';
import type { Repositories } from './types';

export interface LocalRepositoryDeps {
  media: MediaStorePort;
  host: GameHostPort;
  now?: () => Date;
}

/** A fresh, independent set seeded with the demo content; pages share only what the media database holds. */
export function createLocalRepositories(deps: LocalRepositoryDeps): Repositories {
  return {
    shows: createShowRepository([demoShow()]),
    media: createMediaRepository(deps.media, deps.now),
    games: createGameRepository(deps.host, deps.now),
  };
}
