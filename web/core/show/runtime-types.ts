import type { Block } from './model';

export type ShowPhase = 'idle' | 'loading' | 'active' | 'fallback' | 'stopped' | 'black';
export type ShowOverlay = 'none' | 'emergency' | 'black';

export type RuntimeEvent =
  | { kind: 'error'; code: string; message: string; canSkip: boolean }
  | { kind: 'stateChanged'; state: string; payload?: unknown }
  | { kind: 'finished'; payload?: unknown };

export interface PreflightResult {
  ok: boolean;
  warnings: string[];
  errors: string[];
}

/**
 * Names one load of the runtime. The handle passes it back with `onStepReady` and `onStepError`,
 * so a report of a load that a time-out, a stop, an overlay or a later load overtook changes nothing.
 */
export type LoadTag = number;

export interface RenderHandle {
  load(block: Block, tag: LoadTag): Promise<void>;
  show?(options: { fadeMs: number }): Promise<void>;
  dispose(): void | Promise<void>;
  sendCommand?(name: string, payload?: unknown): void;
}

export type RuntimeCommand =
  | 'start'
  | 'next'
  | 'previous'
  | 'repeat'
  | 'stop'
  | 'emergencySplash'
  | 'blackScreen'
  | 'toggleStageMute'
  | 'setStageVolume';
