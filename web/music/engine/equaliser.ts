import { held } from './stored-json';

/** Band centres in hertz, low to high; the DJ panel labels its sliders with them. */
export const EQ_FREQUENCIES: readonly number[] = [31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000];

export const EQ_BAND_COUNT = EQ_FREQUENCIES.length;
export const EQ_MIN_DB = -12;
export const EQ_MAX_DB = 12;

/** Shown for a curve edited band by band; it is no preset, so applying it changes nothing. */
export const CUSTOM_EQ_PRESET = 'Свой';
export const FLAT_EQ_PRESET = 'Плоский';

export interface EqPreset {
  name: string;
  gains: readonly number[];
}

export const EQ_PRESETS: readonly EqPreset[] = [
  { name: FLAT_EQ_PRESET, gains: [0, 0, 0, 0, 0, 0, 0, 0, 0, 0] },
  { name: 'Рок', gains: [5, 4, 3, 1, -1, -1, 1, 2, 3, 4] },
  { name: 'Поп', gains: [-1, 0, 1, 3, 4, 4, 3, 1, 0, -1] },
  { name: 'Джаз', gains: [3, 2, 1, 2, -1, -1, 0, 1, 2, 3] },
  { name: 'Классика', gains: [4, 3, 2, 1, 0, 0, 1, 2, 3, 4] },
  { name: 'Вокал', gains: [-2, -1, 0, 1, 3, 4, 4, 2, 0, -2] },
  { name: 'Бас-буст', gains: [9, 8, 6, 3, 0, 0, 0, 0, 0, 0] },
  { name: 'Электроника', gains: [5, 4, 2, 0, -2, 0, 2, 4, 5, 6] },
  { name: 'Ночной', gains: [-3, -2, 0, 2, 4, 4, 3, 1, 0, -2] },
];

export function findEqPreset(name: string): EqPreset | undefined {
  return EQ_PRESETS.find((preset) => preset.name === name);
}

export function flatEqGains(): number[] {
  return new Array<number>(EQ_BAND_COUNT).fill(0);
}

export function heldEqGain(db: unknown, fallback = 0): number {
  return held(db, EQ_MIN_DB, EQ_MAX_DB, fallback);
}

export function isEqBand(band: unknown): band is number {
  return typeof band === 'number' && Number.isInteger(band) && band >= 0 && band < EQ_BAND_COUNT;
}
