import type { RenderProfileMode } from '../render/render-profile';
import type { Show } from '../show/model';
import type { ShowOverlay, ShowPhase } from '../show/runtime-types';
import type { EmergencySplashConfig, ShowLoadedPayload } from './payloads';

export interface ShowSyncSource {
  show: Show;
  index: number;
  phase: ShowPhase;
  media: readonly { id: string; path: string }[];
  emergencySplash: EmergencySplashConfig;
  overlay: ShowOverlay;
  apiBase: string;
  renderProfile: RenderProfileMode;
}

export function mediaPathsOf(media: readonly { id: string; path: string }[]): Record<string, string> {
  const paths: Record<string, string> = {};
  for (const item of media) paths[item.id] = item.path;
  return paths;
}

/**
 * The program sync. It carries the console's program itself: every way to the stage (the host's
 * event, the page channel) sends a serialised copy, so the stage never shares the operator's object,
 * and a copy made here as well would be the change's costliest step at hundreds of blocks.
 */
export function buildShowLoadedPayload(source: ShowSyncSource): ShowLoadedPayload {
  return {
    showId: source.show.id,
    title: source.show.title,
    show: source.show,
    index: source.index,
    phase: source.phase,
    mediaPaths: mediaPathsOf(source.media),
    emergencySplash: { ...source.emergencySplash },
    overlay: source.overlay,
    apiBase: source.apiBase,
    renderProfile: source.renderProfile,
  };
}

/** Sent where a sync is due but there is no program: the stage keeps its other settings. */
export function emptyShowLoadedPayload(index: number, phase: ShowPhase): ShowLoadedPayload {
  return { showId: null, title: null, show: null, index, phase, mediaPaths: {} };
}
