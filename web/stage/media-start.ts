export interface StartableMedia {
  ended: boolean;
  paused: boolean;
  currentTime: number;
  duration: number;
  muted: boolean;
  volume: number;
  play(): Promise<void> | void;
}

/**
 * Starts an element muted, then gives it its volume once it really plays: a page may start muted
 * media on its own where sound would need a gesture. A refused play leaves it paused.
 */
export function startMedia(el: StartableMedia, volume: () => number): void {
  if (el.ended || (el.paused && el.duration > 0 && el.currentTime >= el.duration)) el.currentTime = 0;
  if (!el.paused && !el.ended) return;
  el.muted = true;
  el.volume = volume();
  Promise.resolve()
    .then(() => el.play())
    .then(
      () => {
        el.muted = false;
        el.volume = volume();
      },
      () => {},
    );
}

/** An element that has no source reports nothing: it was emptied on purpose. */
export function hasSource(el: { getAttribute(name: string): string | null }): boolean {
  const src = el.getAttribute('src');
  return src !== null && src !== '';
}
