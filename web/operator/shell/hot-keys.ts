import { useEventListener } from '@vueuse/core';

/** A key binding of a console feature; it answers true when it took the key. */
export type HotKeyHandler = (event: KeyboardEvent) => boolean;

/**
 * The console's one window key handler. The shell binds no key of its own; features add theirs,
 * and a key typed into a field or while a question is open is left to that field or dialog.
 */
export function createHotKeys(target: () => EventTarget | undefined = () => globalThis.window) {
  const handlers = new Set<HotKeyHandler>();
  let stop: (() => void) | undefined;

  function onKey(event: KeyboardEvent): void {
    if (event.defaultPrevented || isTyping(event.target)) return;
    for (const handler of [...handlers]) {
      if (handler(event)) {
        event.preventDefault();
        return;
      }
    }
  }

  return {
    add(handler: HotKeyHandler): () => void {
      handlers.add(handler);
      return () => {
        handlers.delete(handler);
      };
    },
    install(): void {
      if (stop) return;
      const element = target();
      if (element) stop = useEventListener(element, 'keydown', onKey as EventListener);
    },
    uninstall(): void {
      stop?.();
      stop = undefined;
    },
  };
}

function isTyping(target: EventTarget | null): boolean {
  const element = target as HTMLElement | null;
  if (!element || typeof element.tagName !== 'string') return false;
  return element.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(element.tagName);
}

export const hotKeys = createHotKeys();
