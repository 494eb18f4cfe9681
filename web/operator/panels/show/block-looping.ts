import type { Block } from '../../../core/show/model';

/**
 * Whether a block repeats, as the stage plays it: music unless its loop is exactly false, video
 * and the video of a song only when exactly true.
 */
export function isLoopingBlock(block: Block): boolean {
  switch (block.type) {
    case 'music':
      return block.loop !== false;
    case 'video':
    case 'av':
      return block.loop === true;
    default:
      return false;
  }
}
