import { defineStore } from 'pinia';
import { computed, onScopeDispose, ref, watch } from 'vue';
import { imageGuard } from '../../core/media/image-guard';
import { releaseMediaUrl, resolveMediaUrl } from '../../core/media/media-url';
import type { Block } from '../../core/show/model';
import { mediaIdsOf } from '../../stage/block-media';
import { createPreviewAddresses } from '../panels/show/preview-addresses';
import { useEnvStore } from './env';
import { useProgramStore } from './program';

/** The block the preview shows: the previewed one when it is in the program, else the current one. */
export function previewBlockOf(
  blocks: readonly Block[] | undefined,
  previewIndex: number,
  current: Block | null,
): Block | null {
  if (!blocks) return null;
  if (Number.isInteger(previewIndex) && previewIndex >= 0 && previewIndex < blocks.length) return blocks[previewIndex]!;
  return current;
}

/** Media addresses the operator page can play, and the block its preview shows. */
export const usePreviewMediaStore = defineStore('preview-media', () => {
  const env = useEnvStore().get();
  const program = useProgramStore();
  const tick = ref(0);

  const addresses = createPreviewAddresses({
    desktopHost: env.isDesktop,
    pinStored: (path) => resolveMediaUrl(path, { desktopHost: env.isDesktop, pin: true }),
    release: (address) => releaseMediaUrl(address),
    resolveLocal: (path) => resolveMediaUrl(path, { desktopHost: true }),
    onChange: () => (tick.value += 1),
  });
  onScopeDispose(addresses.dispose);

  const mediaPathById = computed(() => {
    const paths: Record<string, string> = {};
    for (const item of program.mediaItems)
      if (typeof item.path === 'string' && item.path !== '') paths[item.id] = item.path;
    return paths;
  });

  function mediaUrl(path: string): string {
    void tick.value;
    return addresses.addressOf(path);
  }

  const images = imageGuard();
  /** A picture's address once its header allows drawing it; null until then, and for good for one too large. */
  function pictureUrl(path: string): string | null {
    return images.verdictOf(path).state === 'drawable' ? mediaUrl(path) : null;
  }
  /** Why the picture at a path is never drawn; null when it may be, or while that is not known. */
  function pictureRefusal(path: string): string | null {
    const verdict = images.verdictOf(path);
    return verdict.state === 'refused' ? verdict.message : null;
  }

  /** A media id's address: through its path when the list knows it, else the id as it is. */
  function addressOfId(id: string | undefined): string {
    if (!id) return '';
    return mediaUrl(mediaPathById.value[id] ?? id);
  }

  const pathsOf = (ids: readonly string[]) => ids.map((id) => mediaPathById.value[id] ?? id);

  /** Tells the address cache what one part of the page shows now, by media id. */
  function showIds(owner: string, ids: readonly string[]): void {
    addresses.setShown(owner, pathsOf(ids));
  }

  const previewStepData = computed(() =>
    previewBlockOf(program.show?.blocks, program.previewIndex, program.currentStep),
  );

  watch(
    () => JSON.stringify(previewStepData.value ? pathsOf(mediaIdsOf(previewStepData.value)) : []),
    (paths) => addresses.setShown('preview', JSON.parse(paths) as string[]),
    { immediate: true },
  );

  return {
    mediaPathById,
    mediaUrl,
    pictureUrl,
    pictureRefusal,
    addressOfId,
    showIds,
    previewStepData,
    showRunning: computed(() => program.showRunning),
    previewMuted: computed(() => program.showRunning),
  };
});
