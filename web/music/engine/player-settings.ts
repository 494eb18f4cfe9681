import { CUSTOM_EQ_PRESET, findEqPreset, heldEqGain, isEqBand } from './equaliser';
import type { MusicEngineState } from './music-engine-types';
import { MAX_CROSSFADE_S, roundedRate, writePlayerPrefs } from './player-prefs';
import type { RepeatMode } from './player-track';
import { held, type KeyValueStorage } from './stored-json';

export interface SettingsHooks {
  storage: KeyValueStorage | null;
  /** Re-applies the output level. */
  output(): void;
  /** Re-applies the filter gains. */
  filters(): void;
  /** Sets both decks' playback rate. */
  rate(rate: number): void;
}

const NEXT_REPEAT: Record<RepeatMode, RepeatMode> = { off: 'all', all: 'one', one: 'off' };

/** The engine's setters: each holds its value to its range, takes effect and stores the whole record. */
export function playerSettingsMembers(s: MusicEngineState, hooks: SettingsHooks) {
  function store(): void {
    writePlayerPrefs(hooks.storage, {
      volume: s.volume,
      muted: s.muted,
      repeat: s.repeat,
      shuffle: s.shuffle,
      crossfade: s.crossfade,
      rate: s.rate,
      eqEnabled: s.eqEnabled,
      eqGains: s.eqGains,
      eqPreset: s.eqPreset,
    });
  }

  const filtersChanged = () => {
    hooks.filters();
    store();
  };

  return {
    setVolume(volume: number): void {
      s.volume = held(volume, 0, 1, s.volume);
      hooks.output();
      store();
    },
    setMuted(muted: boolean): void {
      s.muted = muted === true;
      hooks.output();
      store();
    },
    cycleRepeat(): void {
      s.repeat = NEXT_REPEAT[s.repeat];
      store();
    },
    toggleShuffle(): void {
      s.shuffle = !s.shuffle;
      store();
    },
    setCrossfade(seconds: number): void {
      s.crossfade = held(seconds, 0, MAX_CROSSFADE_S, s.crossfade);
      store();
    },
    setRate(rate: number): void {
      s.rate = roundedRate(rate, s.rate);
      hooks.rate(s.rate);
      store();
    },
    setEqEnabled(enabled: boolean): void {
      s.eqEnabled = enabled === true;
      filtersChanged();
    },
    /** A band outside the ten, or a gain that is no number, changes nothing. */
    setEqGain(band: number, db: number): void {
      const gain = heldEqGain(db, Number.NaN);
      if (!isEqBand(band) || Number.isNaN(gain)) return;
      s.eqGains = s.eqGains.map((old, i) => (i === band ? gain : old));
      s.eqPreset = CUSTOM_EQ_PRESET;
      filtersChanged();
    },
    applyEqPreset(name: string): void {
      const preset = findEqPreset(name);
      if (!preset) return;
      s.eqPreset = preset.name;
      s.eqGains = [...preset.gains];
      filtersChanged();
    },
  };
}
