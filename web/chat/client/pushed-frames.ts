/** The events guests cause: the only ones a crowd can send faster than a page takes them in. */
const GUEST_EVENTS = ['"event":"MessageCreated"', '"event":"MessageApprovedPublic"'];

/**
 * Whether a frame carries a guest's message, told without reading it. In a frame as the service
 * writes it these words stand outside every text, whose quotes are escaped, so no message can
 * pass for one; a frame written another way is simply read at once, as every other frame is.
 */
export const isGuestMessage = (text: string): boolean => GUEST_EVENTS.some((mark) => text.includes(mark));

/**
 * Frames of guests' messages not read yet, the newest `limit` of them: a page that holds so many
 * messages at most lets older frames go unread, however long it takes to come round to them.
 */
export class PushedFrames {
  private ring: string[] = [];
  // Once the ring is full, where the oldest frame sits: the next one takes its place.
  private oldest = 0;

  constructor(private readonly limit: number) {}

  get size(): number {
    return this.ring.length;
  }

  add(text: string): void {
    if (this.ring.length < this.limit) {
      this.ring.push(text);
      return;
    }
    this.ring[this.oldest] = text;
    this.oldest = (this.oldest + 1) % this.limit;
  }

  /** Every frame kept, oldest first; none is kept any more. */
  take(): string[] {
    const frames = this.oldest === 0 ? this.ring : this.ring.slice(this.oldest).concat(this.ring.slice(0, this.oldest));
    this.ring = [];
    this.oldest = 0;
    return frames;
  }
}
