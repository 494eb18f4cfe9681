import type { MediaFolder, MediaItem } from './media-types';

/** The two files served with the application, present in every new library. */
export function demoMediaItems(): MediaItem[] {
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

export function demoMediaFolders(): MediaFolder[] {
  return [{ id: 'f-demo', name: 'Демо', parentId: null }];
}
