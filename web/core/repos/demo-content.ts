import type { Show } from '../show/model';
import type { MediaFolder, MediaItem } from './media-port';

export const DEMO_SHOW_ID = 'show-demo';

export function demoShow(): Show {
  return {
    id: DEMO_SHOW_ID,
    title: 'Демонстрационное шоу',
    version: 1,
    defaults: { transitionDurationMs: 400 },
    blocks: [
      { type: 'splash', id: 's1', title: 'Открывающая заставка', color: '#1e3a8a' },
      { type: 'video', id: 's2', title: 'Вступительное видео', mediaId: 'vid-intro' },
      { type: 'splash', id: 's4', title: 'Финальная заставка', color: '#14532d' },
    ],
  };
}

/** Bare file names: resolved to the built-in demo media wherever the page runs. */
export function demoMedia(): MediaItem[] {
  return [
    {
      id: 'vid-intro',
      title: 'Вступительное видео (демо)',
      path: 'vid-intro.mp4',
      kind: 'video',
      mime: 'video/mp4',
      sizeBytes: 0,
      folderId: null,
    },
    {
      id: 'aud-bg',
      title: 'Фоновая музыка (демо)',
      path: 'aud-bg.mp3',
      kind: 'audio',
      mime: 'audio/mpeg',
      sizeBytes: 0,
      folderId: null,
    },
  ];
}

export function demoFolders(): MediaFolder[] {
  return [{ id: 'f-demo', name: 'Демо', parentId: null }];
}
