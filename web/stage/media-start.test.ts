import { describe, expect, it, vi } from 'vitest';
import { startMedia, type StartableMedia } from './media-start';

function media(over: Partial<StartableMedia> & { refuse?: boolean } = {}) {
  const el = {
    ended: false,
    paused: true,
    currentTime: 0,
    duration: 10,
    muted: false,
    volume: 1,
    ...over,
    play: vi.fn(() => (over.refuse ? Promise.reject(new Error('NotAllowedError')) : Promise.resolve())),
  };
  return el;
}

const flush = () => new Promise((r) => setTimeout(r, 0));

describe('starting a layer element', () => {
  it('plays muted, then unmutes at the stage volume once it plays', async () => {
    const el = media();
    let volume = 0.4;
    startMedia(el, () => volume);
    expect([el.muted, el.volume]).toEqual([true, 0.4]);
    volume = 0.6;
    await flush();
    expect(el.play).toHaveBeenCalledTimes(1);
    expect([el.muted, el.volume]).toEqual([false, 0.6]);
  });

  it.each([
    ['ended', { ended: true, currentTime: 10 }, 0, 1],
    ['paused at its end', { currentTime: 10 }, 0, 1],
    ['paused midway', { currentTime: 4 }, 4, 1],
    ['already playing', { paused: false, currentTime: 4 }, 4, 0],
  ])('%s', async (_, over, time, plays) => {
    const el = media(over);
    startMedia(el, () => 1);
    await flush();
    expect(el.currentTime).toBe(time);
    expect(el.play).toHaveBeenCalledTimes(plays);
  });

  it('a refused play stays muted and paused without a failure', async () => {
    const el = media({ refuse: true });
    startMedia(el, () => 1);
    await flush();
    expect(el.muted).toBe(true);
  });
});
