import { defineStore } from 'pinia';
import { markRaw, shallowRef } from 'vue';
import { hostApi, isDesktopHost } from '../../core/host/host-api';
import { commandCaller, missingInterface } from '../../core/host/host-commands';
import { mediaBlobStore } from '../../core/media/blob-store';
import { resolveMediaUrl } from '../../core/media/media-url';
import type { VisualizerFeedEngine } from '../../core/visualizer/feed';
import {
  setVisualizerFeedEnabled,
  startVisualizerFeed,
  stopVisualizerFeed,
  wakeVisualizerFeed,
} from '../../core/visualizer/visualizer-feed';
import type { MediaMetadataInit, MediaSessionLike } from '../engine/media-session';
import type { BrowserParent, MixerBrowserClient } from '../engine/mixer';
import type { MusicEngineOptions } from '../engine/music-engine';
import { browserPage, type PageEnvironment } from '../engine/page-environment';
import type { PlayerLibraryOptions, TagReader } from '../engine/player-library';
import { pageStorage, type KeyValueStorage } from '../engine/stored-json';
import { loadTagReader } from '../library/load-tag-reader';
import type { MusicConsole } from './music-console';

/** Everything the music player reaches outside itself; tests hand in fakes of each part. */
export interface MusicEnv {
  storage: KeyValueStorage | null;
  page: PageEnvironment;
  engine: Omit<MusicEngineOptions, 'storage' | 'page' | 'reactive'>;
  host: PlayerLibraryOptions['host'];
  mediaStore: PlayerLibraryOptions['mediaStore'];
  loadTagReader: () => Promise<TagReader>;
  browser: MixerBrowserClient;
  /** Undefined where the platform offers no media session. */
  mediaSession: MediaSessionLike | undefined;
  makeMetadata: (init: MediaMetadataInit) => unknown;
  /** Turns a stored media path into an address an image or the system's controls can load. */
  resolveUrl: (path: string) => Promise<string>;
  feed: {
    start(engine: VisualizerFeedEngine): void;
    setEnabled(enabled: boolean): void;
    /** The music started or stopped playing. */
    wake(): void;
    stop(): void;
  };
  keyTarget: Pick<EventTarget, 'addEventListener' | 'removeEventListener'>;
}

/** The embedded browser views' sound, through the host; outside it there are no such views. */
export function hostBrowserClient(isDesktop: () => boolean = isDesktopHost): MixerBrowserClient {
  const call = commandCaller(undefined, missingInterface('звук браузера недоступен'));
  return {
    async setAudio(parent: BrowserParent, volume: number, muted: boolean) {
      if (isDesktop()) await call('browser_audio', { parent, volume, muted });
    },
    async probe(parent: BrowserParent) {
      if (!isDesktop()) return null;
      return call<{ playing?: unknown } | null>('browser_probe', { parent });
    },
  };
}

function pageMediaSession(): MediaSessionLike | undefined {
  return typeof navigator !== 'undefined' && 'mediaSession' in navigator
    ? (navigator.mediaSession as MediaSessionLike)
    : undefined;
}

export function pageMusicEnv(): MusicEnv {
  const desktopHost = isDesktopHost();
  return {
    storage: pageStorage(),
    page: browserPage(),
    engine: {},
    host: hostApi,
    mediaStore: mediaBlobStore,
    loadTagReader,
    browser: hostBrowserClient(),
    mediaSession: pageMediaSession(),
    makeMetadata: (init) => new MediaMetadata(init),
    resolveUrl: (path) => resolveMediaUrl(path, { desktopHost }),
    feed: {
      start: startVisualizerFeed,
      setEnabled: setVisualizerFeedEnabled,
      wake: wakeVisualizerFeed,
      stop: stopVisualizerFeed,
    },
    keyTarget: window,
  };
}

/**
 * Holds the player's outside world, the page's own unless a test set one first, and the console it
 * sits in, which the console's composition (or a test's fake console) links before the player is made.
 */
export const useMusicEnvStore = defineStore('music-env', () => {
  const current = shallowRef<MusicEnv | null>(null);
  const linkedConsole = shallowRef<MusicConsole | null>(null);
  function set(env: MusicEnv): void {
    current.value = markRaw(env);
  }
  function get(): MusicEnv {
    if (!current.value) set(pageMusicEnv());
    return current.value!;
  }
  function linkConsole(link: MusicConsole): void {
    linkedConsole.value = markRaw(link);
  }
  function console(): MusicConsole {
    if (!linkedConsole.value) throw new Error('music console not linked');
    return linkedConsole.value;
  }
  return { current, set, get, linkConsole, console };
});
