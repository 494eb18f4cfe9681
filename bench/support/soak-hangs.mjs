// How a soak run tells a stage page that hung and was ended by the program from everything else.
import { readFileSync } from 'node:fs';

// What the program prints each time it ends the stage page's web process for the console.
export const ENDED_FOR_CONSOLE = "the stage page's web process was ended at the console's request";

// The stage beats every 3 s; a gap this long among its beats is a silence.
const SILENCE_GAP_MS = 6000;

/**
 * The last beat of the page that fell silent before `at`: the latest beat at or before `at`
 * followed by a silence, or by no beat up to `at`. Null without a beat before `at`.
 */
export function silenceStart(beats, at) {
  const before = beats.filter((t) => t <= at);
  for (let n = before.length - 1; n >= 0; n -= 1) {
    const next = n + 1 < before.length ? before[n + 1] : at;
    if (next - before[n] > SILENCE_GAP_MS) return before[n];
  }
  return null;
}

/**
 * Counts a line in output that keeps growing in chunks, reading each chunk once: a line cut
 * between two chunks is counted when its end arrives.
 */
export function lineCounter(chunks, line) {
  let read = 0;
  let tail = '';
  let count = 0;
  return () => {
    if (read < chunks.length) {
      const text = tail + chunks.slice(read).join('');
      read = chunks.length;
      count += text.split(line).length - 1;
      const lastEnd = text.lastIndexOf(line);
      const rest = lastEnd === -1 ? text : text.slice(lastEnd + line.length);
      tail = rest.slice(-(line.length - 1));
    }
    return count;
  };
}

// What the program prints when it ends a stage page it found blocked, and when the operator asked.
export const ENDED_BLOCKED = `${ENDED_FOR_CONSOLE} (its main thread had stopped)`;
export const ENDED_ASKED = `${ENDED_FOR_CONSOLE} (asked by the operator)`;

/** Clock ticks the main thread of process `pid` has run, or null once it is gone. */
export function mainThreadTicks(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/task/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return Number(fields[11]) + Number(fields[12]);
  } catch {
    return null;
  }
}

/**
 * Whether the main thread of `pid` ran between `from` and `to`, by readings {t, pid, ticks} taken
 * from outside; null when there are not two readings in that span to tell.
 */
export function ranWithin(readings, pid, from, to) {
  const within = readings.filter((r) => r.pid === pid && r.t >= from && r.t <= to);
  if (within.length < 2) return null;
  return within.at(-1).ticks > within[0].ticks;
}
