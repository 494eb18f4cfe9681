import type { TagReader } from '../engine/player-library';

/** The player library's `loadTagReader`: the tag reader and its parsers load on first use. */
export const loadTagReader = (): Promise<TagReader> => import('./audio-tags').then((module) => module.tagReader);
