export interface FrameClock {
  requestFrame(run: () => void): unknown;
  cancelFrame(handle: unknown): void;
}

export interface FramePacer<T> {
  /** Keeps `value` for the next frame; several pushes within one frame apply only the last. */
  push(value: T): void;
  /** Applies a kept value now, so the end of a drag is never left waiting for a frame. */
  flush(): void;
  /** Drops a kept value without applying it and cancels its frame. */
  cancel(): void;
}

/**
 * Applies a dragged control's value at most once per animation frame. Every apply of the mixer
 * stores the whole state and talks to the stage and the browser views, which is too much for every
 * pointer move; the last value always gets through, by its frame or by `flush`.
 */
export function createFramePacer<T>(clock: FrameClock, apply: (value: T) => void): FramePacer<T> {
  let pending: { value: T } | null = null;
  let frame: unknown;

  function run(): void {
    frame = undefined;
    if (!pending) return;
    const { value } = pending;
    pending = null;
    apply(value);
  }

  return {
    push(value) {
      pending = { value };
      if (frame === undefined) frame = clock.requestFrame(run);
    },
    flush() {
      if (frame !== undefined) clock.cancelFrame(frame);
      run();
    },
    cancel() {
      if (frame !== undefined) clock.cancelFrame(frame);
      frame = undefined;
      pending = null;
    },
  };
}
