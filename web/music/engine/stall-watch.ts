import type { DeckElement } from './deck';
import type { PageEnvironment } from './page-environment';

/** How often the position of a playing deck is looked at. */
export const STALL_LOOK_MS = 1000;
/** Looks in a row finding a playing deck where the previous one found it: then it is started again. */
export const STALL_LOOKS = 2;

export type StallClock = Pick<PageEnvironment, 'setTimer' | 'clearTimer'>;

export interface StallWatch {
  /** Call when a deck starts: the watch looks while any deck plays and sleeps when none does. */
  wake(): void;
  stop(): void;
}

/**
 * The media engine can leave a track it has just started standing still, not paused, when the
 * machine is busy at that moment, and only a new start moves it on: the room would hear silence
 * under a player that says it plays. `restart(d)` is called for a deck found so.
 */
export function watchForStalls(
  clock: StallClock,
  elements: readonly DeckElement[],
  restart: (deck: number) => void,
): StallWatch {
  const marks = elements.map(() => ({ at: Number.NaN, still: 0 }));
  let timer: unknown = null;
  let stopped = false;
  const playing = (el: DeckElement) => !el.paused && !el.ended;

  function look(): void {
    timer = null;
    elements.forEach((el, d) => {
      const mark = marks[d];
      if (!playing(el)) {
        mark.at = Number.NaN;
        mark.still = 0;
        return;
      }
      mark.still = el.currentTime === mark.at ? mark.still + 1 : 0;
      mark.at = el.currentTime;
      if (mark.still < STALL_LOOKS) return;
      mark.still = 0;
      restart(d);
    });
    wake();
  }

  function wake(): void {
    if (timer === null && !stopped && elements.some(playing)) timer = clock.setTimer(look, STALL_LOOK_MS);
  }

  function stop(): void {
    stopped = true;
    if (timer !== null) clock.clearTimer(timer);
    timer = null;
  }

  return { wake, stop };
}
