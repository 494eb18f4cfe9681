import { FLAT_EQ_PRESET, flatEqGains, heldEqGain } from './equaliser';
import { REPEAT_MODES, type RepeatMode } from './player-track';
import { held, isRecord, readStoredJson, writeStoredJson, type KeyValueStorage } from './stored-json';

export const PLAYER_PREFS_KEY = 'tarvelo:player-prefs';

export const MAX_CROSSFADE_S = 12;
export const MIN_RATE = 0.5;
export const MAX_RATE = 2;

export interface PlayerPrefs {
  volume: number;
  muted: boolean;
  repeat: RepeatMode;
  shuffle: boolean;
  crossfade: number;
  rate: number;
  eqEnabled: boolean;
  eqGains: number[];
  eqPreset: string;
}

export function defaultPlayerPrefs(): PlayerPrefs {
  return {
    volume: 0.8,
    muted: false,
    repeat: 'off',
    shuffle: false,
    crossfade: 4,
    rate: 1,
    eqEnabled: false,
    eqGains: flatEqGains(),
    eqPreset: FLAT_EQ_PRESET,
  };
}

/** Two decimals first, then the range: 0.333 plays at 0.33, 3 at 2. */
export function roundedRate(rate: unknown, fallback: number): number {
  if (typeof rate !== 'number' || !Number.isFinite(rate)) return fallback;
  return held(Math.round(rate * 100) / 100, MIN_RATE, MAX_RATE, fallback);
}

const bool = (value: unknown, fallback: boolean) => (typeof value === 'boolean' ? value : fallback);

/**
 * A stored record field by field: each valid field is taken, anything else keeps the default.
 * Equaliser gains are held to the same range the sliders allow, so a hand-edited record cannot
 * drive a band to +40 dB.
 */
export function parsePlayerPrefs(stored: unknown): PlayerPrefs {
  const prefs = defaultPlayerPrefs();
  if (!isRecord(stored)) return prefs;
  const gains = Array.isArray(stored.eqGains) ? stored.eqGains : [];
  return {
    volume: held(stored.volume, 0, 1, prefs.volume),
    muted: bool(stored.muted, prefs.muted),
    repeat: REPEAT_MODES.includes(stored.repeat as RepeatMode) ? (stored.repeat as RepeatMode) : prefs.repeat,
    shuffle: bool(stored.shuffle, prefs.shuffle),
    crossfade: held(stored.crossfade, 0, MAX_CROSSFADE_S, prefs.crossfade),
    rate: held(stored.rate, MIN_RATE, MAX_RATE, prefs.rate),
    eqEnabled: bool(stored.eqEnabled, prefs.eqEnabled),
    eqGains: prefs.eqGains.map((flat, band) => heldEqGain(gains[band], flat)),
    eqPreset: typeof stored.eqPreset === 'string' ? stored.eqPreset : prefs.eqPreset,
  };
}

export function readPlayerPrefs(storage: KeyValueStorage | null): PlayerPrefs {
  return parsePlayerPrefs(readStoredJson(storage, PLAYER_PREFS_KEY));
}

export function writePlayerPrefs(storage: KeyValueStorage | null, prefs: PlayerPrefs): void {
  writeStoredJson(storage, PLAYER_PREFS_KEY, { ...prefs, eqGains: [...prefs.eqGains] });
}
