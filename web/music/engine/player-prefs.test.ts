import { describe, expect, it } from 'vitest';
import { FLAT_EQ_PRESET } from './equaliser';
import { readPlayHistory, withPlayed } from './play-history';
import { defaultPlayerPrefs, parsePlayerPrefs, roundedRate } from './player-prefs';
import { readStoredJson } from './stored-json';
import { MemoryStorage } from './testing/memory-storage';

describe('stored player preferences', () => {
  const defaults = defaultPlayerPrefs();

  it('starts from the defaults', () => {
    expect(defaults).toEqual({
      volume: 0.8,
      muted: false,
      repeat: 'off',
      shuffle: false,
      crossfade: 4,
      rate: 1,
      eqEnabled: false,
      eqGains: [0, 0, 0, 0, 0, 0, 0, 0, 0, 0],
      eqPreset: FLAT_EQ_PRESET,
    });
  });

  it.each<[string, unknown, Partial<typeof defaults>]>([
    ['not a record', 'громко', {}],
    ['an array', [1, 2], {}],
    ['null', null, {}],
    [
      'valid fields',
      {
        volume: 0.3,
        muted: true,
        repeat: 'one',
        shuffle: true,
        crossfade: 8,
        rate: 1.5,
        eqEnabled: true,
        eqPreset: 'Рок',
      },
      {
        volume: 0.3,
        muted: true,
        repeat: 'one',
        shuffle: true,
        crossfade: 8,
        rate: 1.5,
        eqEnabled: true,
        eqPreset: 'Рок',
      },
    ],
    ['values held to their ranges', { volume: 7, crossfade: 40, rate: 0.1 }, { volume: 1, crossfade: 12, rate: 0.5 }],
    ['negative values held', { volume: -1, crossfade: -3, rate: 9 }, { volume: 0, crossfade: 0, rate: 2 }],
    [
      'wrong types ignored',
      {
        volume: '0.5',
        muted: 'yes',
        repeat: 'forever',
        shuffle: 1,
        crossfade: null,
        rate: '2',
        eqEnabled: 'on',
        eqPreset: 5,
      },
      {},
    ],
    [
      'equaliser gains held to ±12 dB, bad entries flat',
      { eqGains: [40, -40, 'x', 3, null, 2.5] },
      { eqGains: [12, -12, 0, 3, 0, 2.5, 0, 0, 0, 0] },
    ],
    [
      'extra gains ignored',
      { eqGains: [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 9, 9] },
      { eqGains: [1, 1, 1, 1, 1, 1, 1, 1, 1, 1] },
    ],
    ['gains that are no array ignored', { eqGains: { 0: 5 } }, {}],
  ])('%s', (_, stored, expected) => {
    expect(parsePlayerPrefs(stored)).toEqual({ ...defaults, ...expected });
  });

  // 0.333 rounds to 0.33 and is then held to the lowest rate.
  it.each([
    [1.333, 1.33],
    [0.333, 0.5],
    [3, 2],
    [0.1, 0.5],
    [1.256, 1.26],
    [0.496, 0.5],
    [Number.NaN, 1],
  ])('rate %s plays at %s', (asked, rate) => {
    expect(roundedRate(asked, 1)).toBe(rate);
  });

  it('an unreadable stored value reads as nothing', () => {
    expect(readStoredJson(new MemoryStorage({ k: '{oops' }), 'k')).toBeUndefined();
    expect(readStoredJson(null, 'k')).toBeUndefined();
  });
});

describe('play history', () => {
  it('keeps 80 ids newest first; the 81st pushes the oldest out, a replay moves to the front', () => {
    let history: string[] = [];
    for (let n = 1; n <= 81; n += 1) history = withPlayed(history, `t${n}`);
    expect(history).toHaveLength(80);
    expect(history[0]).toBe('t81');
    expect(history).not.toContain('t1');
    expect(history.at(-1)).toBe('t2');
    history = withPlayed(history, 't40');
    expect(history[0]).toBe('t40');
    expect(history.filter((id) => id === 't40')).toHaveLength(1);
    expect(history).toHaveLength(80);
  });

  it('reads a stored array cut to 80 texts; anything else is empty', () => {
    const long = Array.from({ length: 100 }, (_, i) => `t${i}`);
    expect(readPlayHistory(new MemoryStorage({ 'tarvelo:player-history': long }))).toEqual(long.slice(0, 80));
    expect(readPlayHistory(new MemoryStorage({ 'tarvelo:player-history': ['a', 5, null, 'b'] }))).toEqual(['a', 'b']);
    expect(readPlayHistory(new MemoryStorage({ 'tarvelo:player-history': { a: 1 } }))).toEqual([]);
    expect(readPlayHistory(new MemoryStorage({ 'tarvelo:player-history': '[broken' }))).toEqual([]);
  });
});
