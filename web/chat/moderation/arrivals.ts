import type { ChatMessage } from '../client/chat-records';

interface Arrival {
  message: ChatMessage;
  /** Its number in the order of arrival. */
  at: number;
}

/**
 * Messages pushed since the list was last drawn, the latest copy of each. However long no frame
 * comes (a hidden window draws none), it keeps no more than twice `limit`: only the `limit`
 * highest ids of it can reach a list that holds `limit` at most, so the rest is let go.
 */
export class Arrivals {
  private byId = new Map<number, Arrival>();
  private count = 0;

  constructor(private readonly limit: number) {}

  get size(): number {
    return this.byId.size;
  }

  /** How many have arrived so far: the mark of a list asked for now. */
  get mark(): number {
    return this.count;
  }

  /** Answers true for the first arrival since the last `take`, which is when a frame is to be asked for. */
  add(message: ChatMessage): boolean {
    const first = this.byId.size === 0;
    this.byId.delete(message.id);
    this.byId.set(message.id, { message, at: ++this.count });
    if (this.byId.size > 2 * this.limit) this.keepHighest();
    return first;
  }

  /** Forgets what arrived up to `mark`: a list asked for after it holds it, as new or newer. */
  dropUpTo(mark: number): void {
    for (const [id, arrival] of this.byId) if (arrival.at <= mark) this.byId.delete(id);
  }

  /** Everything waiting, in the order it arrived, and nothing waits any more. */
  take(): ChatMessage[] {
    const all = [...this.byId.values()].map((a) => a.message);
    this.byId.clear();
    return all;
  }

  clear(): void {
    this.byId.clear();
  }

  private keepHighest(): void {
    const ids = [...this.byId.keys()].sort((a, b) => b - a);
    for (const id of ids.slice(this.limit)) this.byId.delete(id);
  }
}
