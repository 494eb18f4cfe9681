import type { HungPageOutcome } from '../../core/host/host-api';
import { BUSY_OFFER_MS, HANG_RECOVERY_MS, START_DEADLINE_MS, WATCHDOG_PERIOD_MS } from './heartbeat';

// How soon a console that was itself held up judges a silence again: its queued beats come first.
const LATE_RECHECK_MS = 250;

export const STAGE_BUSY_SILENT = `Сцена: страница занята и не отвечает ${BUSY_OFFER_MS / 1000} с — перезагрузить её может оператор`;
export const STAGE_PROCESS_UNKNOWN =
  'Сцена: процесс страницы сцены не найден — зависла ли она, не определить; перезагрузку решает оператор';
export const STAGE_ENDS_SPENT =
  'Сцена: страница снова зависла, а сама она перезагружалась уже 2 раза за 5 минут — дальше решает оператор';
export const STAGE_START_SILENT = `Сцена: страница не ответила за ${START_DEADLINE_MS / 1000} с после загрузки`;

export interface StageSilenceOptions {
  /** A monotonic clock in milliseconds: a change of the machine's time is no silence. */
  elapsed(): number;
  /** Whether a silence is to be judged now: the desktop host, the stage window open, the watchdog on. */
  watching(): boolean;
  /** A live game may keep its page busy that long on purpose: whether to end it is the operator's call. */
  gameHolds(): boolean;
  /** Asks the host to end the page if it is blocked. */
  endHungPage(): Promise<HungPageOutcome>;
  /** The host ended the page, which now loads again. */
  ended(): void;
  /** The operator is offered a reload. */
  offer(): void;
  /** A page loaded again has not beaten in time. */
  startOverdue(): void;
  log(line: string): void;
}

export interface StageSilence {
  /** The stage beat. */
  beat(): void;
  /** The stage page loads again, whoever asked: it has its time to beat. */
  reloaded(): void;
  /** Nothing to judge any more: the window closed, the page ended, the console goes. */
  stop(): void;
  /** The step left the live game that held a silent page. */
  gameLeft(): void;
}

/**
 * Judges a silent stage page. Ten seconds after its last beat the host ends it only when it is
 * blocked: a page whose thread runs may yet answer, and ending it would put a reload in front of
 * the audience for nothing. Such a page is offered to the operator once it has been silent for
 * half a minute. A page that keeps blocking is ended by itself only a few times in a while (the
 * host counts), then offered too. A page loaded again that never beats is offered as well.
 */
export function createStageSilence(options: StageSilenceOptions): StageSilence {
  let lastBeat: number | null = null;
  let check: ReturnType<typeof setTimeout> | undefined;
  let checkDueAt = 0;
  let startCheck: ReturnType<typeof setTimeout> | undefined;
  let heldByGame = false;
  const said = new Set<string>();

  const sayOnce = (line: string) => {
    if (said.has(line)) return;
    said.add(line);
    options.log(line);
  };

  function arm(afterMs: number): void {
    clearTimeout(check);
    checkDueAt = options.elapsed() + afterMs;
    check = setTimeout(run, afterMs);
  }

  function run(): void {
    check = undefined;
    if (!options.watching()) return;
    // A console that was held up itself is late here, the stage's beats queued behind this check:
    // they are heard first, and a moment later the silence is judged again.
    if (options.elapsed() - checkDueAt > WATCHDOG_PERIOD_MS) {
      arm(LATE_RECHECK_MS);
      return;
    }
    if (options.gameHolds()) {
      heldByGame = true;
      return;
    }
    void judge();
  }

  async function judge(): Promise<void> {
    const since = lastBeat;
    let outcome: HungPageOutcome | 'failed';
    try {
      outcome = await options.endHungPage();
    } catch (error) {
      sayOnce(`Сцена: не удалось проверить страницу — ${error instanceof Error ? error.message : String(error)}`);
      outcome = 'failed';
    }
    if (outcome === 'ended') {
      options.ended();
      reloaded();
      return;
    }
    if (outcome === 'closed' || since === null || lastBeat !== since || !options.watching()) return;
    const silentMs = options.elapsed() - since;
    if (outcome === 'spent') {
      sayOnce(STAGE_ENDS_SPENT);
      options.offer();
    } else {
      if (outcome === 'unknown') sayOnce(STAGE_PROCESS_UNKNOWN);
      if (silentMs >= BUSY_OFFER_MS) {
        if (outcome === 'busy') sayOnce(STAGE_BUSY_SILENT);
        options.offer();
      }
    }
    // A busy page may still block, and a spent budget frees up: the silence is judged again, and
    // once more right when it is long enough for the offer.
    const untilOffer = BUSY_OFFER_MS - silentMs;
    arm(untilOffer > 0 ? Math.min(WATCHDOG_PERIOD_MS, untilOffer) : WATCHDOG_PERIOD_MS);
  }

  function stop(): void {
    clearTimeout(check);
    clearTimeout(startCheck);
    check = startCheck = undefined;
    heldByGame = false;
    lastBeat = null;
  }

  function reloaded(): void {
    stop();
    startCheck = setTimeout(() => {
      startCheck = undefined;
      if (!options.watching()) return;
      options.log(STAGE_START_SILENT);
      options.startOverdue();
      options.offer();
    }, START_DEADLINE_MS);
  }

  return {
    beat() {
      clearTimeout(startCheck);
      startCheck = undefined;
      heldByGame = false;
      said.clear();
      lastBeat = options.elapsed();
      if (options.watching()) arm(HANG_RECOVERY_MS);
    },
    reloaded,
    stop,
    gameLeft() {
      if (!heldByGame) return;
      heldByGame = false;
      void judge();
    },
  };
}
