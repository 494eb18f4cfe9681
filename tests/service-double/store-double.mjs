// The online service double as the console's account, store and changelog calls need it.
import { accountModule, TEST_OPERATOR } from './account-module.mjs';
import { catalogModule } from './catalog-module.mjs';
import { changelogModule } from './changelog-module.mjs';
import { startServiceDouble } from './service-double.mjs';

export { TEST_OPERATOR };
export const TEAM_QUIZ_GAME_ID = 'app.tarvelo.team-quiz';

/** The store's offer: the team quiz (its package given by the caller) and two games of no package. */
export const STORE_GAMES = [
  {
    id: TEAM_QUIZ_GAME_ID,
    name: 'Командный квиз',
    slug: 'team-quiz',
    shortDescription: 'Квиз для двух команд с таймером и финальным раундом',
    tags: ['квиз', 'команды'],
    category: { slug: 'quiz', name: 'Викторины' },
    developer: 'Tarvelo',
  },
  {
    id: 'app.tarvelo.karaoke',
    name: 'Караоке-батл',
    slug: 'karaoke',
    shortDescription: 'Поём по очереди, зал голосует',
    tags: ['караоке'],
    category: { slug: 'music', name: 'Музыка' },
    price: { free: false, amount: 12500, currency: 'RUB' },
    rating: { average: 4.46, count: 12 },
    version: null,
  },
  { id: 'app.tarvelo.bingo', name: 'Бинго', category: { slug: 'quiz', name: 'Викторины и лото' }, version: '2.0.0' },
];

export async function startStoreDouble({
  origins = [],
  packages = {},
  games = STORE_GAMES,
  releases = [],
  port = 0,
} = {}) {
  return startServiceDouble({
    origins,
    port,
    tokens: [],
    modules: [accountModule(), catalogModule({ games, packages }), changelogModule({ releases })],
  });
}
