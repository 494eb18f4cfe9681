import type { Block } from '../../../core/show/model';

export type UsedMediaKind = 'image' | 'video' | 'audio';

export interface UsedMedia {
  id: string;
  title: string;
  kind: UsedMediaKind;
}

export interface MediaTarget {
  index: number;
  block: Block;
  field: 'imageId' | 'mediaId' | 'videoId' | 'audioId';
}

export const mediaKindLabel: Record<UsedMediaKind, string> = {
  image: 'Изображение',
  video: 'Видео',
  audio: 'Аудио',
};

export const mediaNewBlockHint: Record<UsedMediaKind, string> = {
  image: 'Заставка с этой картинкой',
  video: 'Видеоблок с автоповтором',
  audio: 'Музыкальный блок с автоповтором',
};

const FIELDS: Record<UsedMediaKind, Partial<Record<Block['type'], MediaTarget['field']>>> = {
  image: { splash: 'imageId' },
  video: { video: 'mediaId', av: 'videoId' },
  audio: { music: 'mediaId', av: 'audioId' },
};

/** The blocks, in program order, that can take a medium of this kind, with the field it goes into. */
export function mediaTargets(blocks: readonly Block[], kind: UsedMediaKind): MediaTarget[] {
  return blocks.flatMap((block, index) => {
    const fields = FIELDS[kind];
    const field = Object.hasOwn(fields, block.type) ? fields[block.type] : undefined;
    return field ? [{ index, block, field }] : [];
  });
}

export function isUsedMediaKind(value: unknown): value is UsedMediaKind {
  return value === 'image' || value === 'video' || value === 'audio';
}
