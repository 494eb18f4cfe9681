import type { TagReader } from '../engine/player-library';

/**
 * The tag reader belongs to the media library; until it is in, every track keeps the title and
 * extension of its file name, as it would for a file without tags.
 */
export async function loadTagReader(): Promise<TagReader> {
  return {
    readAudioMeta: async () => ({}),
    readAudioMetaFromPath: async () => ({}),
  };
}
