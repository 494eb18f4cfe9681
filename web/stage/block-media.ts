import type { Block } from '../core/show/model';

/** The media ids a block names, in the order the stage resolves them. */
export function mediaIdsOf(block: Block): string[] {
  const ids = (() => {
    switch (block.type) {
      case 'video':
      case 'music':
        return [block.mediaId];
      case 'av':
        return [block.audioId, block.videoId];
      case 'splash':
        return block.imageId ? [block.imageId] : [];
      default:
        return [];
    }
  })();
  return ids.filter((id): id is string => typeof id === 'string' && id !== '');
}

export interface LayerTrack {
  id: unknown;
  loop: boolean;
}

/** The audio and video elements a layer holds for a block, with their loop rules. */
export function layerMediaOf(block: Block | null): { audio: LayerTrack | null; video: LayerTrack | null } {
  switch (block?.type) {
    case 'video':
      return { audio: null, video: { id: block.mediaId, loop: block.loop === true } };
    case 'music':
      return { audio: { id: block.mediaId, loop: block.loop !== false }, video: null };
    case 'av':
      return { audio: { id: block.audioId, loop: true }, video: { id: block.videoId, loop: block.loop === true } };
    default:
      return { audio: null, video: null };
  }
}
