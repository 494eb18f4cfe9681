import type { VisualizerFeedEngine } from '../../../core/visualizer/feed';
import type { MediaMetadataInit } from '../../engine/media-session';
import type { BrowserParent } from '../../engine/mixer';
import { addressOf } from '../../engine/testing/engine-harness';
import { FakeAudio } from '../../engine/testing/fake-audio';
import { FakeAudioContext } from '../../engine/testing/fake-audio-context';
import { FakePage } from '../../engine/testing/fake-page';
import { MemoryStorage } from '../../engine/testing/memory-storage';
import type { MusicEnv } from '../music-env';

/** A player's outside world in fakes: audio, page, storage, host, feed, keys and media session. */
export function fakeMusicEnv(stored: Record<string, unknown> = {}) {
  const page = new FakePage();
  const storage = new MemoryStorage(stored);
  const audios: FakeAudio[] = [];
  const contexts: FakeAudioContext[] = [];
  const browserAudio: { parent: BrowserParent; volume: number; muted: boolean }[] = [];
  const feed = { engine: null as VisualizerFeedEngine | null, sending: [] as boolean[], woken: 0, stopped: 0 };
  const keyTarget = new EventTarget();
  const session = { metadata: null as unknown, handlers: new Map<string, unknown>() };
  const env: MusicEnv = {
    storage,
    page,
    engine: {
      createAudio: () => {
        const audio = new FakeAudio();
        audios.push(audio);
        return audio;
      },
      createContext: () => {
        const context = new FakeAudioContext();
        contexts.push(context);
        return context as unknown as AudioContext;
      },
      resolveUrl: async (path) => addressOf(path),
      releaseUrl: () => {},
      random: () => 0.5,
      peaks: {
        resolveUrl: async (path) => path,
        fetch: () => Promise.reject(new Error('нет сети')),
        probeSeconds: async () => Number.NaN,
        decode: () => Promise.reject(new Error('нет декодера')),
      },
    },
    host: {
      pickAudioFiles: async () => null,
      importMedia: async (path) => `/data/media/${path}`,
    },
    mediaStore: { saveBlob: async () => {}, deleteBlob: async () => {} },
    loadTagReader: async () => ({ readAudioMeta: async () => ({}), readAudioMetaFromPath: async () => ({}) }),
    browser: {
      setAudio: async (parent, volume, muted) => void browserAudio.push({ parent, volume, muted }),
      probe: async () => null,
    },
    mediaSession: {
      get metadata() {
        return session.metadata;
      },
      set metadata(value) {
        session.metadata = value;
      },
      setActionHandler: (action, handler) => void session.handlers.set(action, handler),
    },
    makeMetadata: (init: MediaMetadataInit) => ({ ...init }),
    resolveUrl: async (path) => (path.startsWith('media://gone') ? path : `blob:${path}`),
    feed: {
      start: (engine) => void (feed.engine = engine),
      setEnabled: (enabled) => void feed.sending.push(enabled),
      wake: () => void (feed.woken += 1),
      stop: () => void (feed.stopped += 1),
    },
    keyTarget,
  };
  return { env, page, storage, audios, contexts, browserAudio, feed, keyTarget, session };
}

export type FakeMusicEnv = ReturnType<typeof fakeMusicEnv>;
