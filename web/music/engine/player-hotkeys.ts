/** The engine calls the keys and media keys make. */
export interface HotkeyMusic {
  currentTime: number;
  togglePlay(): unknown;
  play(): unknown;
  pause(): unknown;
  next(): unknown;
  prev(): unknown;
  seek(seconds: number): unknown;
  toggleShuffle(): unknown;
  cycleRepeat(): unknown;
}

/** A reactive slot, as a Vue ref is: read and written through `value`. */
export interface Slot<T> {
  value: T;
}

export interface PlayerHotkeyOptions {
  music: HotkeyMusic;
  settingsOpen: Slot<boolean>;
  /** The media item of the open placement dialog; null when it is closed. */
  useMediaItem: Slot<unknown>;
  closeUseMedia: () => void;
  toggleChannelMute: (id: 'music') => void;
}

export interface HotkeyEvent {
  key: string;
  shiftKey: boolean;
  ctrlKey: boolean;
  altKey: boolean;
  metaKey: boolean;
  target: unknown;
  preventDefault(): void;
}

export const SEEK_STEP_S = 5;

interface KeyAction {
  run(options: PlayerHotkeyOptions, shift: boolean): void;
  /** The key's own default (scrolling, a click on the focused button) would fight the player. */
  prevent: boolean;
}

const letter = (run: (options: PlayerHotkeyOptions) => void): KeyAction => ({ run, prevent: false });

const LETTERS: Record<string, KeyAction> = {
  m: letter((o) => o.toggleChannelMute('music')),
  s: letter((o) => void o.music.toggleShuffle()),
  r: letter((o) => void o.music.cycleRepeat()),
  n: letter((o) => void o.music.next()),
  p: letter((o) => void o.music.prev()),
};

export const PLAYER_KEYS: Readonly<Record<string, KeyAction>> = {
  ' ': { run: (o) => void o.music.togglePlay(), prevent: true },
  ArrowRight: {
    run: (o, shift) => void (shift ? o.music.next() : o.music.seek(o.music.currentTime + SEEK_STEP_S)),
    prevent: true,
  },
  ArrowLeft: {
    run: (o, shift) => void (shift ? o.music.prev() : o.music.seek(o.music.currentTime - SEEK_STEP_S)),
    prevent: true,
  },
  ...LETTERS,
  ...Object.fromEntries(Object.entries(LETTERS).map(([key, action]) => [key.toUpperCase(), action])),
};

/** Typing in a field must type, whatever key it is. */
export function isEditableTarget(target: unknown): boolean {
  if (typeof target !== 'object' || target === null) return false;
  const element = target as { tagName?: unknown; isContentEditable?: unknown };
  const tag = typeof element.tagName === 'string' ? element.tagName.toUpperCase() : '';
  return tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT' || element.isContentEditable === true;
}

/** The console's one global key handler: Escape closes, the other keys drive the DJ player. */
export function createPlayerHotkeyHandler(options: PlayerHotkeyOptions): (event: HotkeyEvent) => void {
  return (event) => {
    if (event.metaKey || event.ctrlKey || event.altKey) return;
    if (event.key === 'Escape') {
      if (options.settingsOpen.value) options.settingsOpen.value = false;
      else if (options.useMediaItem.value != null) options.closeUseMedia();
      return;
    }
    if (isEditableTarget(event.target)) return;
    const action = Object.hasOwn(PLAYER_KEYS, event.key) ? PLAYER_KEYS[event.key] : undefined;
    if (!action) return;
    if (action.prevent) event.preventDefault();
    action.run(options, event.shiftKey);
  };
}
