import type { Block } from './model';

/** How a block is named in messages, logs and lists; a block of an unknown type has no name. */
export function blockLabel(block: Block): string | undefined {
  switch (block.type) {
    case 'pause':
      return block.label;
    case 'splash':
    case 'video':
    case 'music':
    case 'av':
    case 'game':
    case 'chat':
    case 'visualizer':
      return block.title;
    default:
      return undefined;
  }
}
