import { describe, expect, test } from 'vitest';
import { barCount, spectrumLevels } from './spectrum-draw';
import { stateText, tagsText } from './hero-texts';
import { track } from '../engine/testing/engine-harness';

describe('the spectrum', () => {
  test.each([
    [359, 40],
    [360, 56],
    [619, 56],
    [620, 72],
  ])('%i px wide draws %i bars', (width, bars) => {
    expect(barCount(width)).toBe(bars);
  });

  test('live bars take the mean of three bins from a start that widens towards the highs, held to the last bin', () => {
    const spectrum = new Uint8Array(512).fill(0);
    spectrum[0] = 255;
    spectrum[1] = 255;
    spectrum[2] = 255;
    spectrum[366] = 51;
    spectrum[510] = 255;
    spectrum[511] = 255;
    const levels = spectrumLevels(40, spectrum, 0);
    expect(levels[0]).toBe(1);
    // z = 1 starts at floor(512 × 0.72) = 368; bins past it are silent here.
    expect(levels[39]).toBe(0);
    // Four bins: the top bar starts at bin 2 and reads bins 2, 3 and 3 again.
    expect(spectrumLevels(2, new Uint8Array([0, 0, 255, 255]), 0)[1]).toBe(1);
    expect(spectrumLevels(1, new Uint8Array([102, 102, 102]), 0)[0]).toBeCloseTo(0.4 ** 1.25);
  });

  test('without a spectrum the bars ripple between 0.035 and 0.055', () => {
    const levels = spectrumLevels(72, null, 1.3);
    expect(Math.min(...levels)).toBeGreaterThanOrEqual(0.035);
    expect(Math.max(...levels)).toBeLessThanOrEqual(0.055);
    expect(spectrumLevels(72, new Uint8Array(0), 1.3)).toEqual(levels);
  });
});

describe('the hero texts', () => {
  test.each([
    [null, 'Добавьте треки в фонотеку'],
    [track(1, { ext: 'flac' }), 'FLAC'],
    [track(1, { artist: 'Ария' }), 'Ария'],
    [track(1, { artist: 'Ария', album: 'Герой асфальта', year: 1987 }), 'Ария · Герой асфальта · 1987'],
    [track(1, { album: 'Сборник', year: 2001 }), 'Сборник · 2001'],
  ])('tags of %j read %j', (value, text) => {
    expect(tagsText(value)).toBe(text);
  });

  test('the state line', () => {
    expect([stateText(true, track(1)), stateText(false, track(1)), stateText(false, null)]).toEqual([
      'Сейчас играет',
      'Пауза',
      'Плеер готов',
    ]);
  });
});
