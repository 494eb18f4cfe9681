import type { PageEnvironment } from '../page-environment';

interface Timer {
  id: number;
  at: number;
  run: () => void;
}

/** A page whose clock, frames and visibility only move when the test says so. */
export class FakePage implements PageEnvironment {
  time = 0;
  isHidden = false;
  private nextId = 1;
  private timers: Timer[] = [];
  private frames = new Map<number, () => void>();
  private readonly visibilityListeners = new Set<() => void>();

  now = () => this.time;
  setTimer = (run: () => void, ms: number) => {
    const id = this.nextId++;
    this.timers.push({ id, at: this.time + ms, run });
    return id;
  };
  clearTimer = (handle: unknown) => {
    this.timers = this.timers.filter((timer) => timer.id !== handle);
  };
  requestFrame = (run: () => void) => {
    const id = this.nextId++;
    this.frames.set(id, run);
    return id;
  };
  cancelFrame = (handle: unknown) => {
    this.frames.delete(handle as number);
  };
  hidden = () => this.isHidden;
  onVisibilityChange = (run: () => void) => {
    this.visibilityListeners.add(run);
    return () => this.visibilityListeners.delete(run);
  };

  get pendingTimers(): number {
    return this.timers.length;
  }
  get pendingFrames(): number {
    return this.frames.size;
  }
  get visibilityListenerCount(): number {
    return this.visibilityListeners.size;
  }

  /** Moves the clock, running each timer that falls due on the way. */
  advance(ms: number): void {
    const end = this.time + ms;
    for (;;) {
      const due = this.timers.filter((timer) => timer.at <= end).sort((a, b) => a.at - b.at)[0];
      if (!due) break;
      this.timers = this.timers.filter((timer) => timer !== due);
      this.time = due.at;
      due.run();
    }
    this.time = end;
  }

  /** Moves the clock by `ms` and runs the frames requested so far. */
  frame(ms: number): void {
    this.advance(ms);
    const waiting = [...this.frames.values()];
    this.frames.clear();
    waiting.forEach((run) => run());
  }

  setHidden(hidden: boolean): void {
    this.isHidden = hidden;
    [...this.visibilityListeners].forEach((run) => run());
  }
}
