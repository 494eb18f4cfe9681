import type { HotkeyMusic } from './player-hotkeys';
import type { PlayerTrack } from './player-track';

export const MEDIA_SEEK_STEP_S = 10;
export const DEFAULT_MEDIA_ARTIST = 'Tarvelo DJ';

/** The part of the platform's media session the player uses. */
export interface MediaSessionLike {
  metadata: unknown;
  setActionHandler(action: string, handler: ((details: { seekTime?: unknown }) => void) | null): void;
}

export interface MediaMetadataInit {
  title: string;
  artist: string;
  album: string;
  artwork: { src: string; sizes: string; type: string }[];
}

export interface PlayerMediaSessionOptions {
  music: HotkeyMusic;
  /** Undefined where the platform offers no media session. */
  session: MediaSessionLike | undefined;
  makeMetadata: (init: MediaMetadataInit) => unknown;
  resolveUrl: (path: string) => Promise<string>;
}

const ACTIONS: Record<string, (music: HotkeyMusic, details: { seekTime?: unknown }) => void> = {
  play: (music) => void music.play(),
  pause: (music) => void music.pause(),
  previoustrack: (music) => void music.prev(),
  nexttrack: (music) => void music.next(),
  seekbackward: (music) => void music.seek(music.currentTime - MEDIA_SEEK_STEP_S),
  seekforward: (music) => void music.seek(music.currentTime + MEDIA_SEEK_STEP_S),
  seekto: (music, details) => {
    if (typeof details.seekTime === 'number') void music.seek(details.seekTime);
  },
};

/** The media keys and the system's media controls, with the current track shown there. */
export function createPlayerMediaSession(options: PlayerMediaSessionOptions) {
  const { session } = options;
  let request = 0;

  async function artworkOf(track: PlayerTrack): Promise<MediaMetadataInit['artwork']> {
    if (!track.cover) return [];
    try {
      const src = await options.resolveUrl(track.cover);
      return src.startsWith('media://') ? [] : [{ src, sizes: '512x512', type: 'image/jpeg' }];
    } catch {
      return [];
    }
  }

  return {
    /** Registers each action on its own: one the platform does not know must not cost the others. */
    setupMediaSession(): void {
      if (!session) return;
      for (const [action, run] of Object.entries(ACTIONS)) {
        try {
          session.setActionHandler(action, (details) => run(options.music, details ?? {}));
        } catch {
          // This platform has no such action.
        }
      }
    },

    /** Shows `track` in the system's media controls; a newer track wins over a cover still resolving. */
    async showTrack(track: PlayerTrack | null): Promise<void> {
      if (!session) return;
      const mine = ++request;
      try {
        if (!track) {
          session.metadata = null;
          return;
        }
        const artwork = await artworkOf(track);
        if (mine !== request) return;
        session.metadata = options.makeMetadata({
          title: track.title,
          artist: track.artist || DEFAULT_MEDIA_ARTIST,
          album: track.album || '',
          artwork,
        });
      } catch {
        // The controls keep what they showed.
      }
    },
  };
}
