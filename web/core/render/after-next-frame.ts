/** A hidden page draws no frames: nothing waits for one longer than this. */
export const FRAME_WAIT_LIMIT_MS = 100;

/**
 * Settles once the page has drawn its next frame (the task after that frame's callbacks), or after
 * FRAME_WAIT_LIMIT_MS when no frame comes.
 */
export function afterNextFrame(): Promise<void> {
  return new Promise((resolve) => {
    const limit = setTimeout(resolve, FRAME_WAIT_LIMIT_MS);
    requestAnimationFrame(() =>
      setTimeout(() => {
        clearTimeout(limit);
        resolve();
      }, 0),
    );
  });
}
