import type { Show } from '../show/model';
import type { ShowRepository } from './types';

/**
 * Shows in memory; every hand-over is a copy, so no two owners share one program object. A show is
 * kept as its JSON text: a program is plain JSON (page storage and the host keep it as such), and
 * writing the text takes a fraction of a structured clone, which at hundreds of blocks is a
 * noticeable part of every program change.
 */
export function createShowRepository(seed: readonly Show[]): ShowRepository {
  const shows = new Map<string, string>(seed.map((show) => [show.id, JSON.stringify(show)]));
  const read = (text: string): Show => JSON.parse(text) as Show;
  return {
    async listShows() {
      return [...shows.values()].map(read);
    },
    async getShow(id) {
      const text = shows.get(id);
      return text === undefined ? undefined : read(text);
    },
    async saveShow(show, text = JSON.stringify(show)) {
      shows.set(show.id, text);
    },
    async deleteShow(id) {
      shows.delete(id);
    },
  };
}
