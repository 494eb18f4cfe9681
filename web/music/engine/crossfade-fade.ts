import type { PageEnvironment } from './page-environment';

/** How long past the fade's own length the backstop waits before it completes the crossfade. */
export const CROSSFADE_BACKSTOP_MS = 150;

/**
 * Times a running crossfade and calls `done` once: when the page turns hidden (a hidden page
 * may stop its frames and slow its timers, and the audience must not hear a half-done fade), on
 * the backstop timer, or, when `step` is given (the path without an audio graph), on the frame
 * where the fade reaches 1. `step` gets the fade's progress 0..1 on every animation frame.
 * The returned function stops everything without calling `done`.
 */
export function runCrossfadeFade(
  page: PageEnvironment,
  seconds: number,
  step: ((k: number) => void) | null,
  done: () => void,
): () => void {
  const start = page.now();
  let over = false;
  let frame: unknown;
  let stopListening = () => {};
  const stop = () => {
    over = true;
    page.clearTimer(timer);
    if (frame !== undefined) page.cancelFrame(frame);
    stopListening();
  };
  const finish = () => {
    if (over) return;
    stop();
    done();
  };
  const timer = page.setTimer(finish, seconds * 1000 + CROSSFADE_BACKSTOP_MS);
  stopListening = page.onVisibilityChange(() => {
    if (page.hidden()) finish();
  });
  if (step) {
    const tick = () => {
      frame = undefined;
      if (over) return;
      const k = Math.min(1, (page.now() - start) / (seconds * 1000));
      step(k);
      if (k >= 1) finish();
      else frame = page.requestFrame(tick);
    };
    frame = page.requestFrame(tick);
  }
  return stop;
}
