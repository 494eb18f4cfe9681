import type { Block } from '../../../core/show/model';
import type { ShowOverlay, ShowPhase } from '../../../core/show/runtime-types';
import { layerMediaOf } from '../../../stage/block-media';

export type PreviewCover = 'emergency' | 'black' | null;

/**
 * The layers over the previewed block: the stage's error, and above it the emergency or black screen.
 * The error's layer lets the block's picture through but not its captions, so one message shows at a time.
 */
export function previewLayersOf(state: { phase: ShowPhase; overlay: ShowOverlay }): {
  fallback: boolean;
  cover: PreviewCover;
  captions: boolean;
} {
  const cover = state.overlay === 'emergency' ? 'emergency' : state.overlay === 'black' ? 'black' : null;
  const fallback = state.phase === 'fallback';
  return { fallback, cover, captions: !fallback };
}

const STEP_VIEWS = ['splash', 'video', 'music', 'av', 'game', 'chat', 'visualizer', 'pause'] as const;
export type StepView = (typeof STEP_VIEWS)[number] | 'none';

/** How the preview draws a block; no block, or a type it cannot draw, shows the idle note. */
export function stepViewOf(step: Block | null): StepView {
  const type = step?.type as string | undefined;
  return (STEP_VIEWS as readonly string[]).includes(type ?? '') ? (type as StepView) : 'none';
}

/** The corner tag of a block previewed beside the one on the stage; empty while the preview shows the current block. */
export function previewTagOf(state: {
  previewIndex: number;
  currentIndex: number;
  hasStep: boolean;
  muted: boolean;
}): string {
  if (!state.hasStep || state.previewIndex < 0 || state.previewIndex === state.currentIndex) return '';
  return state.muted ? 'Предпросмотр · звук выключен' : 'Предпросмотр · звук включён';
}

/** The preview's players loop as the stage's do. */
export function previewLoopsOf(step: Block | null): { audio: boolean; video: boolean } {
  const { audio, video } = layerMediaOf(step);
  return { audio: audio?.loop ?? false, video: video?.loop ?? false };
}
