import { onBeforeUnmount, ref, watch } from 'vue';
import { MEDIA_SCHEME } from '../../core/media/media-url';

/**
 * A cover address resolved to an image: a media-store key whose data is gone resolves to itself,
 * which would be a broken image, so it counts as no cover.
 */
export function useCoverArt(path: () => string | null | undefined, resolveUrl: (path: string) => Promise<string>) {
  const src = ref<string | null>(null);
  const broken = ref(false);
  let request = 0;

  async function resolve(value: string | null | undefined): Promise<void> {
    const mine = ++request;
    broken.value = false;
    src.value = null;
    if (!value) return;
    let url = '';
    try {
      url = await resolveUrl(value);
    } catch {
      url = '';
    }
    if (mine !== request) return;
    if (url === '' || (url === value && value.startsWith(MEDIA_SCHEME))) broken.value = true;
    else src.value = url;
  }

  watch(path, (value) => void resolve(value), { immediate: true });
  onBeforeUnmount(() => {
    request += 1;
  });

  return {
    src,
    broken,
    onError() {
      broken.value = true;
    },
  };
}
