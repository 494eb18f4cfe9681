import type { ShowOverlay, ShowPhase } from '../../core/show/runtime-types';

export interface PhaseBadge {
  text: string;
  look: 'emergency' | 'black' | 'live' | 'loading' | 'fallback' | 'idle';
  pulse: boolean;
}

/** The title bar's badge: the splash and the black screen speak over the phase. */
export function phaseBadgeOf(state: { phase: ShowPhase; phaseLabel: string; overlay: ShowOverlay }): PhaseBadge {
  if (state.overlay === 'emergency') return { text: 'ЗАСТАВКА', look: 'emergency', pulse: true };
  if (state.overlay === 'black') return { text: 'ЭКРАН ВЫКЛ', look: 'black', pulse: false };
  if (state.phase === 'active') return { text: 'LIVE', look: 'live', pulse: true };
  if (state.phase === 'loading') return { text: state.phaseLabel, look: 'loading', pulse: false };
  if (state.phase === 'fallback') return { text: state.phaseLabel, look: 'fallback', pulse: false };
  return { text: state.phaseLabel, look: 'idle', pulse: false };
}
