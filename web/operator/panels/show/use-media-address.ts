import { onScopeDispose, ref, watch, type Ref } from 'vue';
import { isDesktopHost } from '../../../core/host/host-commands';
import { MEDIA_SCHEME, releaseMediaUrl, resolveMediaUrl } from '../../../core/media/media-url';

export interface MediaAddressOptions {
  desktopHost?: boolean;
  resolve?: typeof resolveMediaUrl;
  release?: (url: string) => void;
}

/**
 * The playable address of a stored path while a view shows it. A stored item's object address is
 * pinned, so the store's cache cannot revoke it under the view, and released when the view moves
 * on; until it is ready the view gets no address rather than one that cannot play.
 */
export function useMediaAddress(path: () => string, options: MediaAddressOptions = {}): Ref<string> {
  const resolve = options.resolve ?? resolveMediaUrl;
  const release = options.release ?? ((url: string) => releaseMediaUrl(url));
  const desktopHost = options.desktopHost ?? isDesktopHost();
  const address = ref('');
  let held = '';
  let asked = 0;

  function letGo(): void {
    if (held) release(held);
    held = '';
  }

  watch(
    path,
    (current) => {
      const ticket = ++asked;
      letGo();
      address.value = '';
      if (!current) return;
      const pin = current.startsWith(MEDIA_SCHEME);
      void resolve(current, { desktopHost, pin }).then(
        (url) => {
          // A stored item without data answers its own path: nothing to pin, nothing to play.
          const pinned = pin && url !== current;
          if (ticket !== asked) {
            if (pinned) release(url);
            return;
          }
          if (pinned) held = url;
          address.value = pin && !pinned ? '' : url;
        },
        () => {},
      );
    },
    { immediate: true },
  );

  onScopeDispose(() => {
    asked += 1;
    letGo();
  });

  return address;
}
