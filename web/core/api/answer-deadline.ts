/**
 * How long the service may keep a page waiting: for the next byte of its answer (the headers' first
 * one included), and for the whole answer. A service that sends a byte now and then would hold an
 * idle limit off for ever, so the whole answer has a limit of its own.
 */
export interface AnswerDeadlines {
  idleMs: number;
  totalMs: number;
}

export const SERVICE_DEADLINES: Readonly<AnswerDeadlines> = { idleMs: 15_000, totalMs: 60_000 };

/** What a request that ran past a deadline fails with, after the connection failure's text. */
export const NOT_ANSWERING = 'сервер не отвечает';

/** One request's deadlines: `signal` aborts it when one passes, `within` races a step of it. */
export interface AnswerWatch {
  readonly signal: AbortSignal;
  /** A byte came: the wait for the next one starts over. */
  heard(): void;
  /** The step's outcome, or the deadline's failure when that comes first. */
  within<T>(step: Promise<T>): Promise<T>;
  stop(): void;
}

export function watchAnswer({ idleMs, totalMs }: AnswerDeadlines): AnswerWatch {
  const controller = new AbortController();
  let stopped = false;
  const expire = () => {
    if (!stopped) controller.abort(new Error(NOT_ANSWERING));
  };
  const total = setTimeout(expire, totalMs);
  let idle = setTimeout(expire, idleMs);
  // A fetch that does not honour the signal (or a body stream that ignores it) still loses the race.
  const expired = new Promise<never>((_, reject) => {
    controller.signal.addEventListener('abort', () => reject(controller.signal.reason as Error), { once: true });
  });
  expired.catch(() => {});
  return {
    signal: controller.signal,
    heard() {
      if (stopped) return;
      clearTimeout(idle);
      idle = setTimeout(expire, idleMs);
    },
    within: <T>(step: Promise<T>) => Promise.race([step, expired]),
    stop() {
      stopped = true;
      clearTimeout(total);
      clearTimeout(idle);
    },
  };
}
