import { hostApi, isDesktopHost } from '../host/host-api';
import { createMediaRepository, type MediaRepository } from '../media/media-repository';
import { demoShow } from './demo-content';
import type { GameHost } from './game-port';
import { createGameRepository } from './game-repository';
import { createShowRepository } from './show-repository';
import type { Repositories } from './types';

export interface LocalRepositoryOptions {
  media?: MediaRepository;
  host?: GameHost;
  isDesktopHost?: () => boolean;
  now?: () => Date;
}

/** A fresh, independent set seeded with the demo content; pages share only what the media database holds. */
export function createLocalRepositories(options: LocalRepositoryOptions = {}): Repositories {
  return {
    shows: createShowRepository([demoShow()]),
    media: options.media ?? createMediaRepository({ now: options.now }),
    games: createGameRepository({
      host: options.host ?? hostApi,
      isDesktopHost: options.isDesktopHost ?? isDesktopHost,
      now: options.now,
    }),
  };
}
