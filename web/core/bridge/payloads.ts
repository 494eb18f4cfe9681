import type { RenderProfileMode } from '../render/render-profile';
import type { HeartbeatRender } from '../render/render-stats';
import type { Show } from '../show/model';
import type { ShowOverlay, ShowPhase } from '../show/runtime-types';

export interface EmergencySplashConfig {
  mediaId: string;
  kind: '' | 'image' | 'video';
  loop: boolean;
  title: string;
  subtitle: string;
}

export interface ShowLoadedPayload {
  showId: string | null;
  title: string | null;
  show: Show | null;
  index: number;
  phase: ShowPhase;
  mediaPaths: Record<string, string>;
  emergencySplash?: EmergencySplashConfig;
  overlay?: ShowOverlay;
  apiBase?: string;
  renderProfile?: RenderProfileMode;
}

export interface StepChangedPayload {
  index: number;
  phase: ShowPhase;
}

export interface SeekPayload {
  index: number;
}

export interface RenderProfilePayload {
  mode: RenderProfileMode;
}

export interface VisualizerFrame {
  bins: number[];
  trackId: string;
  title: string;
  artist: string;
  playing: boolean;
  path: string;
  time: number;
}

export interface StageHeartbeat {
  phase: ShowPhase;
  index: number;
  /** What covers the stage: a console loaded afresh takes it from here. */
  overlay: ShowOverlay;
  visibility: string;
  render: HeartbeatRender | null;
}

export interface MediaErrorPayload {
  kind: 'video';
  code: number;
  codeLabel: string;
  hint: string;
}

/** The stage's block at `index` failed its start: the stage goes on showing what it showed. */
export interface BlockFailedPayload {
  index: number;
  message: string;
}

export interface SetStageVolumePayload {
  volume: number;
}
