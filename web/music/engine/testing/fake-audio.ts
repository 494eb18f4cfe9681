import type { DeckElement } from '../deck';

type PlayAnswer = () => Promise<void>;

/** An audio element that plays nothing: a test moves its clock and fires its events. */
export class FakeAudio implements DeckElement {
  src = '';
  preload: DeckElement['preload'] = '';
  crossOrigin: string | null = null;
  playbackRate = 1;
  volume = 1;
  currentTime = 0;
  duration = Number.NaN;
  paused = true;
  ended = false;
  loads = 0;
  /** Answers of the next play() calls, in order; without one play() succeeds at once. */
  readonly playAnswers: PlayAnswer[] = [];
  private readonly listeners = new Map<string, Set<() => void>>();

  private pauses = 0;

  /** As in browsers, a pause or a new load before the start settles rejects it. */
  play(): Promise<void> {
    const answer = this.playAnswers.shift();
    const result = answer ? answer() : Promise.resolve();
    const pausesBefore = this.pauses;
    const loadsBefore = this.loads;
    return result.then(() => {
      if (this.pauses !== pausesBefore)
        throw new DOMException('The play() request was interrupted by a call to pause().', 'AbortError');
      if (this.loads !== loadsBefore)
        throw new DOMException('The play() request was interrupted by a new load request.', 'AbortError');
      this.paused = false;
      this.ended = false;
      this.emit('play');
    });
  }

  pause(): void {
    this.pauses += 1;
    if (this.paused) return;
    this.paused = true;
    this.emit('pause');
  }

  load(): void {
    this.loads += 1;
    this.ended = false;
    this.currentTime = 0;
    this.duration = Number.NaN;
  }

  removeAttribute(name: string): void {
    if (name === 'src') this.src = '';
  }

  addEventListener(type: string, listener: () => void): void {
    if (!this.listeners.has(type)) this.listeners.set(type, new Set());
    this.listeners.get(type)!.add(listener);
  }

  removeEventListener(type: string, listener: () => void): void {
    this.listeners.get(type)?.delete(listener);
  }

  emit(type: string): void {
    for (const listener of [...(this.listeners.get(type) ?? [])]) listener();
  }

  listenerCount(): number {
    return [...this.listeners.values()].reduce((sum, set) => sum + set.size, 0);
  }

  /** The element learns its length, as when its metadata arrives. */
  setDuration(seconds: number): void {
    this.duration = seconds;
    this.emit('loadedmetadata');
  }

  /** Playback reached `seconds`. */
  reach(seconds: number): void {
    this.currentTime = seconds;
    this.emit('timeupdate');
  }

  /** Plays to the end the way a browser reports it: a pause, then "ended". */
  finish(): void {
    this.currentTime = this.duration;
    this.paused = true;
    this.ended = true;
    this.emit('pause');
    this.emit('ended');
  }
}

export function deferred<T = void>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
