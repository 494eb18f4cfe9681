import type { Show } from '../show/model';
import type { ShowRepository } from './types';

/** Shows in memory; every hand-over is a copy, so no two owners share one program object. */
export function createShowRepository(seed: readonly Show[]): ShowRepository {
  const shows: Show[] = seed.map((show) => structuredClone(show));
  return {
    async listShows() {
      return shows.map((show) => structuredClone(show));
    },
    async getShow(id) {
      const show = shows.find((candidate) => candidate.id === id);
      return show ? structuredClone(show) : undefined;
    },
    async saveShow(show) {
      const copy = structuredClone(show);
      const at = shows.findIndex((candidate) => candidate.id === show.id);
      if (at >= 0) shows[at] = copy;
      else shows.push(copy);
    },
    async deleteShow(id) {
      const at = shows.findIndex((candidate) => candidate.id === id);
      if (at >= 0) shows.splice(at, 1);
    },
  };
}
