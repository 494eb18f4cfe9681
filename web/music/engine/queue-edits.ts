import type { PlayerTrack } from './player-track';

export type EnqueueInput = PlayerTrack | readonly (PlayerTrack | null | undefined)[] | null | undefined;

/**
 * The queue with `tracks` added, track by track: a new one is appended, or with `putNext` put
 * right after `current` (appended when there is none); a queued one stays, unless `putNext` moves
 * it right after `current`.
 */
export function enqueued(
  queue: readonly PlayerTrack[],
  current: PlayerTrack | undefined,
  tracks: EnqueueInput,
  putNext: boolean,
): PlayerTrack[] {
  const list = (Array.isArray(tracks) ? tracks : [tracks]).filter((track): track is PlayerTrack => !!track);
  const after = [...queue];
  const placeAfterCurrent = (track: PlayerTrack) => {
    const at = current ? after.indexOf(current) + 1 : after.length;
    after.splice(at, 0, track);
  };
  // A set keeps appending a long list linear; only moves need a position.
  const queued = new Set(after.map((entry) => entry.id));
  for (const track of list) {
    if (!queued.has(track.id)) {
      queued.add(track.id);
      if (putNext) placeAfterCurrent(track);
      else after.push(track);
      continue;
    }
    const at = putNext && current ? after.findIndex((entry) => entry.id === track.id) : -1;
    if (at >= 0 && after[at] !== current) placeAfterCurrent(after.splice(at, 1)[0]);
  }
  return after;
}

/** The queue with the entry at `from` taken out and put back at `to`. */
export function moved(queue: readonly PlayerTrack[], from: number, to: number): PlayerTrack[] {
  const after = [...queue];
  const [entry] = after.splice(from, 1);
  after.splice(to, 0, entry);
  return after;
}
