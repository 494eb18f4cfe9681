const SECOND_MS = 1000;

/**
 * Tells when guests' messages come faster than a page should listen to them, and when the polls of
 * the service find them slow enough again. Past `perSecond` pushed within one second the page stops
 * listening; it listens again once a whole stretch between two polls, both made while it did not
 * listen, brought fewer than `perSecond` a second, and its answer was not cut short by the limit it
 * was asked within (such an answer says only that more came than it holds).
 */
export class ShedWatch {
  private second = -Infinity;
  private count = 0;
  private shedSince: number | null = null;
  private lastPoll: number | null = null;

  constructor(private readonly perSecond: number) {}

  get shedding(): boolean {
    return this.shedSince !== null;
  }

  /** A guest's message was pushed at `at` ms; answers true when the page is to stop listening now. */
  pushed(at: number): boolean {
    if (this.shedding) return false;
    if (at - this.second >= SECOND_MS) {
      this.second = at;
      this.count = 0;
    }
    this.count += 1;
    if (this.count <= this.perSecond) return false;
    this.shedSince = at;
    this.lastPoll = null;
    return true;
  }

  /**
   * A poll answered at `at` ms with `fresh` messages new to the page, `cut` when its limit may have
   * left more out; answers true when the page may listen again.
   */
  polled(fresh: number, cut: boolean, at: number): boolean {
    if (this.shedSince === null) return false;
    const previous = this.lastPoll;
    this.lastPoll = at;
    if (previous === null || previous < this.shedSince || cut) return false;
    if ((fresh * SECOND_MS) / Math.max(1, at - previous) >= this.perSecond) return false;
    this.reset();
    return true;
  }

  reset(): void {
    this.shedSince = null;
    this.lastPoll = null;
    this.second = -Infinity;
    this.count = 0;
  }
}
