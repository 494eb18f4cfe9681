import type { IconName } from '../../core/ui/icons';

/** The icon a file shows until its thumbnail, if any, arrives. */
export const kindIcon = (kind: string): IconName => (kind === 'video' ? 'video' : kind === 'audio' ? 'music' : 'image');
