/** The program as plain JSON data: the operator builds it, both runtimes run it, the stage draws it. */

export interface ShowDefaults {
  transitionDurationMs?: number;
}

export interface Show {
  id: string;
  title: string;
  version: number;
  defaults?: ShowDefaults;
  blocks: Block[];
}

export interface SplashBlock {
  type: 'splash';
  id: string;
  title: string;
  color: string;
  imageId?: string;
}

export interface VideoBlock {
  type: 'video';
  id: string;
  title: string;
  mediaId: string;
  loop?: boolean;
}

export interface MusicBlock {
  type: 'music';
  id: string;
  title: string;
  mediaId: string;
  loop?: boolean;
}

export interface AvBlock {
  type: 'av';
  id: string;
  title: string;
  audioId: string;
  videoId: string;
  loop?: boolean;
}

export interface GameBlock {
  type: 'game';
  id: string;
  title: string;
  gameId: string;
  packageVersion?: string;
  config?: Record<string, unknown>;
}

export interface PauseBlock {
  type: 'pause';
  id: string;
  label: string;
}

export interface ChatBlock {
  type: 'chat';
  id: string;
  title: string;
  chatSessionId: number;
  publicCode: string;
}

export interface VisualizerBlock {
  type: 'visualizer';
  id: string;
  title: string;
  preset?: string;
  palette?: string;
  colors?: string[];
  sensitivity?: number;
  smoothing?: number;
  glow?: number;
  randomize?: boolean;
  background?: string;
}

export type Block =
  SplashBlock | VideoBlock | MusicBlock | AvBlock | GameBlock | PauseBlock | ChatBlock | VisualizerBlock;

export type BlockType = Block['type'];

export const BLOCK_TYPES: readonly BlockType[] = [
  'splash',
  'video',
  'music',
  'av',
  'game',
  'pause',
  'chat',
  'visualizer',
];

export const DEFAULT_TRANSITION_MS = 200;

/** The fade between blocks; a show without a number here still runs. */
export function transitionMsOf(show: Show | null): number {
  const value = show?.defaults?.transitionDurationMs;
  return typeof value === 'number' ? value : DEFAULT_TRANSITION_MS;
}
