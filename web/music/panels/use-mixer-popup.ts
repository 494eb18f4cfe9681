import { onBeforeUnmount } from 'vue';
import type { MixChannelId } from '../engine/mixer';
import { createFramePacer, type FrameClock, type FramePacer } from './frame-pacer';

export type FaderId = MixChannelId | 'master';

export const ACCENTS: readonly string[] = ['#5b8cff', '#3ee0a1', '#ffc46b'];

/**
 * The mixer's faders: while one is dragged its value reaches the mixer at most once per frame; the
 * drag's last value is applied at once when the fader is let go, and a pop-up closed mid-drag
 * applies it on its way out.
 */
export function useMixerFaders(clock: FrameClock, apply: (id: FaderId, volume: number) => void) {
  const pacers = new Map<FaderId, FramePacer<number>>();

  function pacer(id: FaderId): FramePacer<number> {
    let found = pacers.get(id);
    if (!found) {
      found = createFramePacer<number>(clock, (volume) => apply(id, volume));
      pacers.set(id, found);
    }
    return found;
  }

  onBeforeUnmount(() => pacers.forEach((each) => each.flush()));

  return {
    /** A fader moved: its value as 0..100. */
    input(id: FaderId, value: number): void {
      pacer(id).push(value / 100);
    },
    /** A fader let go. */
    release(id: FaderId): void {
      pacer(id).flush();
    },
  };
}
