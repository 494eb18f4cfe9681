import type { Block } from './model';

/**
 * Whether a block repeats on the stage, as the stage plays it: music loops unless switched off,
 * a video (and the picture of an audio-and-video block) only when switched on.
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
