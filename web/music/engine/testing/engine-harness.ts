import { createMusicEngine, type MusicEngineOptions } from '../music-engine';
import type { PlayerTrack } from '../player-track';
import type { PeakSource } from '../waveform-peaks';
import { FakeAudio } from './fake-audio';
import { FakeAudioContext } from './fake-audio-context';
import { FakePage } from './fake-page';
import { MemoryStorage } from './memory-storage';

export function track(n: number, extra: Partial<PlayerTrack> = {}): PlayerTrack {
  return { id: `t${n}`, title: `Трек ${n}`, path: `/music/${n}.mp3`, ext: 'mp3', addedAt: n, ...extra };
}

export function tracks(count: number): PlayerTrack[] {
  return Array.from({ length: count }, (_, i) => track(i + 1));
}

/** Lets every promise chain that is already settled run to its end. */
export const flush = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

export const addressOf = (path: string) => `http://127.0.0.1:9/f${path}`;

const unreadable: PeakSource = {
  resolveUrl: async (path) => path,
  fetch: () => Promise.reject(new Error('нет сети')),
  probeSeconds: async () => Number.NaN,
  decode: () => Promise.reject(new Error('нет декодера')),
};

export interface HarnessOptions extends Partial<MusicEngineOptions> {
  /** false: no Web Audio at all, so the decks play on their own volume. */
  graph?: boolean;
  stored?: Record<string, unknown>;
}

export function makeEngine(options: HarnessOptions = {}) {
  const audios: FakeAudio[] = [];
  const contexts: FakeAudioContext[] = [];
  const page = new FakePage();
  // Apart from the page's, so the tests that move the page's clock are not also looking for stalls.
  const stallClock = new FakePage();
  const storage = new MemoryStorage(options.stored);
  const { graph = true, stored: _stored, ...rest } = options;
  const engine = createMusicEngine({
    createAudio: () => {
      const audio = new FakeAudio();
      audios.push(audio);
      return audio;
    },
    createContext: () => {
      if (!graph) throw new ReferenceError('AudioContext is not defined');
      const context = new FakeAudioContext();
      contexts.push(context);
      return context as unknown as AudioContext;
    },
    storage,
    page,
    stallClock,
    resolveUrl: async (path) => addressOf(path),
    releaseUrl: () => {},
    random: () => 0.5,
    peaks: unreadable,
    ...rest,
  });
  const deckGain = (d: number) => contexts[0].gains[1 + d].gain;
  return { engine, audios, contexts, page, stallClock, storage, deckGain };
}

/** An engine playing entry `index` of `count` tracks, each `seconds` long. */
export async function playingEngine(
  count: number,
  options: HarnessOptions & { index?: number; seconds?: number } = {},
) {
  const { index = 0, seconds = 100, ...rest } = options;
  const harness = makeEngine(rest);
  harness.engine.setQueue(tracks(count));
  await harness.engine.playIndex(index);
  harness.audios[0].setDuration(seconds);
  return harness;
}
