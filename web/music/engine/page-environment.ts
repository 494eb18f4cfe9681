/** What the player needs of the page's clock, frames and visibility; tests hand in a fake. */
export interface PageEnvironment {
  /** Milliseconds of a monotonic clock. */
  now(): number;
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
  requestFrame(run: () => void): unknown;
  cancelFrame(handle: unknown): void;
  hidden(): boolean;
  /** Calls `run` on every change of the page's visibility until the returned function is called. */
  onVisibilityChange(run: () => void): () => void;
}

export function browserPage(): PageEnvironment {
  const doc = typeof document === 'undefined' ? undefined : document;
  return {
    now: () => performance.now(),
    setTimer: (run, ms) => setTimeout(run, ms),
    clearTimer: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
    requestFrame: (run) => requestAnimationFrame(() => run()),
    cancelFrame: (handle) => cancelAnimationFrame(handle as number),
    hidden: () => doc?.visibilityState === 'hidden',
    onVisibilityChange(run) {
      doc?.addEventListener('visibilitychange', run);
      return () => doc?.removeEventListener('visibilitychange', run);
    },
  };
}
