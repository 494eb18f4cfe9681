import { describe, expect, test } from 'vitest';
import { randomVisualizerParams, resolveVisualizerLook, type VisualizerSettings } from './look';
import { VISUALIZER_PALETTES, VISUALIZER_PRESETS, paletteById } from './presets';
import { mulberry32 } from './seeded-random';

const sunset = paletteById('sunset');
const custom = paletteById('custom');
const own = ['#111111', '#222222', '#333333'];

describe('resolveVisualizerLook of a fixed block', () => {
  test.each<[string, Partial<VisualizerSettings>, Partial<ReturnType<typeof resolveVisualizerLook>>]>([
    [
      'a bare block takes every default',
      {},
      {
        preset: 'bars',
        colors: [...paletteById('violet').colors],
        background: '#06070d',
        sensitivity: 1,
        smoothing: 0.72,
        glow: 0.65,
      },
    ],
    ['a named palette wins over stored colours', { palette: 'sunset', colors: own }, { colors: [...sunset.colors] }],
    ['the custom palette draws the stored colours', { palette: 'custom', colors: own }, { colors: own as never }],
    [
      'the custom palette with two colours draws its own',
      { palette: 'custom', colors: own.slice(0, 2) },
      { colors: [...custom.colors] },
    ],
    [
      'an unknown palette falls back to violet',
      { palette: 'plaid' },
      { colors: [...paletteById('violet').colors], background: '#06070d' },
    ],
    ['a stored background wins', { palette: 'sunset', background: '#000000' }, { background: '#000000' }],
    [
      'unreadable custom colours fall back one by one',
      { palette: 'custom', colors: ['#zzz', 12, '#abc'] },
      { colors: [custom.colors[0], custom.colors[1], '#abc'] },
    ],
    [
      'only "#rgb" and "#rrggbb" are read',
      { palette: 'custom', colors: ['red', '#12345', ' #111111'] },
      { colors: [...custom.colors] },
    ],
    [
      "an unreadable background takes the palette's",
      { palette: 'sunset', background: 7 },
      { background: sunset.background },
    ],
    [
      "a background that is no colour takes the palette's",
      { palette: 'sunset', background: 'url(x)' },
      { background: sunset.background },
    ],
    [
      'values beyond the range are held to it',
      { sensitivity: 5, smoothing: 1, glow: -1 },
      { sensitivity: 3, smoothing: 0.95, glow: 0 },
    ],
    ['values below the range are held to it', { sensitivity: 0 }, { sensitivity: 0.2 }],
    ['randomize that is not exactly true stays fixed', { randomize: 'yes' as never, preset: 'orb' }, { preset: 'orb' }],
  ])('%s', (_, settings, expected) => {
    expect(resolveVisualizerLook({ id: 'blk-1', ...settings }, 'track-a')).toMatchObject(expected);
  });
});

describe('resolveVisualizerLook of a randomised block', () => {
  const block: VisualizerSettings = { id: 'blk-1', randomize: true, palette: 'custom', colors: own };

  test('follows the seeded draw for the block and the track', () => {
    // fnv1a32("blk-1|track-a") seeds draws 0.5626, 0.5278, 0.6008, 0.0348, 0.4180.
    expect(resolveVisualizerLook(block, 'track-a')).toEqual({
      preset: 'pulse',
      colors: [...paletteById('neon').colors],
      background: '#05070a',
      sensitivity: 0.7 + 0.6007545609027147 * 1.1,
      smoothing: 0.55 + 0.03483993001282215 * 0.35,
      glow: 0.4 + 0.4179917937144637 * 0.6,
    });
  });

  test('is the same every time a track plays and differs for silence', () => {
    expect(resolveVisualizerLook(block, 'track-a')).toEqual(resolveVisualizerLook(block, 'track-a'));
    expect(resolveVisualizerLook(block, null)).toEqual(resolveVisualizerLook(block, 'silence'));
    expect(resolveVisualizerLook(block, null)).not.toEqual(resolveVisualizerLook(block, 'track-a'));
  });
});

describe('randomVisualizerParams', () => {
  test('the lowest draws pick the first entries and the bottom of each range', () => {
    expect(randomVisualizerParams(() => 0)).toEqual({
      palette: 'violet',
      preset: 'bars',
      sensitivity: 0.7,
      smoothing: 0.55,
      glow: 0.4,
      background: '#06070d',
    });
  });

  test('the highest draws never reach the custom palette', () => {
    const params = randomVisualizerParams(() => 0.999999);
    expect(params.palette).toBe('mono');
    expect(params.preset).toBe('dots');
  });

  test('every draw of a long run names a listed preset and a named palette', () => {
    const random = mulberry32(7);
    for (let i = 0; i < 200; i += 1) {
      const params = randomVisualizerParams(random);
      expect(VISUALIZER_PRESETS.map((p) => p.id)).toContain(params.preset);
      expect(VISUALIZER_PALETTES.filter((p) => p.id !== 'custom').map((p) => p.id)).toContain(params.palette);
    }
  });
});
