import type { InjectionKey } from 'vue';
import type { AskConfirm } from '../../core/console-keys';
import { hostApi, isDesktopHost } from '../../core/host/host-api';
import { mediaBlobStore } from '../../core/media/blob-store';
import { imageGuard } from '../../core/media/image-guard';
import type { MediaRepository } from '../../core/media/media-repository';
import type { MediaItem } from '../../core/media/media-types';
import { resolveMediaUrl } from '../../core/media/media-url';
import type { LibraryPorts } from './media-library-store';
import { hostFileSize } from './host-file-size';
import { thumbnailService } from './thumbnail-platform';

/** The page's outside world as the library sees it, apart from what its owner hands in. */
export type LibraryServices = Omit<LibraryPorts, 'repo' | 'askConfirm' | 'onChange' | 'use'>;

/** Lets a test or another page hand the library its own host and thumbnails. */
export const LIBRARY_SERVICES_KEY: InjectionKey<LibraryServices> = Symbol('media-library-services');

export function pageLibraryServices(): LibraryServices {
  const desktopHost = isDesktopHost();
  return {
    host: hostApi,
    desktopHost,
    thumbnails: thumbnailService(),
    images: imageGuard(),
    resolveUrl: (path) => resolveMediaUrl(path, { desktopHost }),
    fileSize: (path) => hostFileSize(path),
    releaseKey: (key) => mediaBlobStore.releaseObjectUrl(key),
  };
}

export interface LibraryOwner {
  repo: MediaRepository;
  askConfirm: AskConfirm;
  onChange(): void;
  use(item: MediaItem): void;
}

export const libraryPorts = (services: LibraryServices, owner: LibraryOwner): LibraryPorts => ({
  ...services,
  ...owner,
});
