import { describe, expect, it, vi } from 'vitest';
import { reactive, watch } from 'vue';
import { deferred } from './testing/fake-audio';
import { flush, playingEngine } from './testing/engine-harness';
import { STALL_LOOK_MS, STALL_LOOKS } from './stall-watch';

/** Long enough for the watch to find a deck standing still since before its first look. */
const STALL_MS = STALL_LOOK_MS * (STALL_LOOKS + 1);

describe('music engine: a playing track that stands still', () => {
  it('is started again where it stands, under a player that says it plays throughout', async () => {
    const { engine, audios, stallClock } = await playingEngine(2, { reactive });
    const said: boolean[] = [];
    watch(
      () => engine.isPlaying,
      (playing) => said.push(playing),
      { flush: 'sync' },
    );
    const deck = audios[0];
    const play = vi.spyOn(deck, 'play');
    const pause = vi.spyOn(deck, 'pause');
    deck.reach(0.05);
    stallClock.advance(STALL_MS - 1);
    expect(pause).not.toHaveBeenCalled();

    stallClock.advance(1);
    await flush();
    expect(pause).toHaveBeenCalledTimes(1);
    expect(play).toHaveBeenCalledTimes(1);
    expect(deck).toMatchObject({ paused: false, currentTime: 0.05 });
    expect(said).toEqual([]);
    expect(engine).toMatchObject({ isPlaying: true, currentIndex: 0 });

    // Still standing after the restart: it is tried again; moving, it is left alone.
    stallClock.advance(STALL_MS);
    await flush();
    expect(play).toHaveBeenCalledTimes(2);
    for (let t = 1; t <= 5; t += 1) {
      deck.reach(t);
      stallClock.advance(STALL_LOOK_MS);
    }
    await flush();
    expect(play).toHaveBeenCalledTimes(2);

    // The player's own pause still stops it, and the watch sleeps.
    engine.pause();
    expect(engine.isPlaying).toBe(false);
    stallClock.advance(STALL_MS);
    expect(stallClock.pendingTimers).toBe(0);
    expect(play).toHaveBeenCalledTimes(2);
  });

  it('a start of the player’s own still waiting is not cut short', async () => {
    const { engine, audios, stallClock } = await playingEngine(1);
    const deck = audios[0];
    const start = deferred();
    deck.playAnswers.push(() => start.promise);
    const resumed = engine.play();
    const pause = vi.spyOn(deck, 'pause');
    stallClock.advance(STALL_MS * 2);
    expect(pause).not.toHaveBeenCalled();
    start.resolve();
    await resumed;
    expect(engine).toMatchObject({ isPlaying: true, error: null });
  });

  it('ends with the player', async () => {
    const { engine, stallClock } = await playingEngine(1);
    expect(stallClock.pendingTimers).toBe(1);
    engine.dispose();
    expect(stallClock.pendingTimers).toBe(0);
  });
});
