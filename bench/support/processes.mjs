// The processes a benchmark's program runs as, read from /proc.
import { readdirSync, readFileSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';

/** Processes started under `root`, at any depth. */
export function descendants(root) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch {
      // The process ended between listing /proc and reading its stat: it has no children to count.
    }
  }
  const out = [];
  const walk = (pid) => (children.get(pid) ?? []).forEach((child) => (out.push(child), walk(child)));
  walk(root);
  return out;
}

/** The process under `root` whose command line starts with `program`. */
export function programProcess(root, program) {
  return descendants(root).find((pid) => readFileSync(`/proc/${pid}/cmdline`, 'utf8').startsWith(program));
}

function cpuSecondsOf(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return (Number(fields[11]) + Number(fields[12])) / 100;
  } catch {
    return 0; // ended meanwhile
  }
}

/** CPU seconds spent so far by `root` and every process under it: a whole program with its web processes. */
export function treeCpuSeconds(root) {
  return [root, ...descendants(root)].reduce((sum, pid) => sum + cpuSecondsOf(pid), 0);
}

/**
 * What each thread of `root` and every process under it has run so far, in nanoseconds, from the
 * scheduler's own record: exact where the clock ticks above round a quiet window to nothing.
 */
function treeThreadRunTimes(root) {
  const times = new Map();
  for (const pid of [root, ...descendants(root)]) {
    let tasks;
    try {
      tasks = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue; // ended meanwhile
    }
    for (const tid of tasks) {
      try {
        times.set(tid, Number(readFileSync(`/proc/${pid}/task/${tid}/schedstat`, 'utf8').split(' ')[0]));
      } catch {
        // the thread ended meanwhile
      }
    }
  }
  return times;
}

/**
 * CPU seconds that each of `roots` and every process under it ran over `ms`, from its threads'
 * scheduler records read every `pollMs`. A thread takes its record with it when it ends, and a web
 * process's collector helpers end a few seconds after each collection: read often, a thread that
 * ends within the span loses only what it ran after its last reading, and one born within it counts
 * from nothing. The answer also says how many threads ended within the span.
 */
export async function treeRunSecondsOver(roots, ms, pollMs = 100) {
  const start = roots.map(treeThreadRunTimes);
  const last = start.map((times) => new Map(times));
  const ended = roots.map(() => new Set());
  const deadline = Date.now() + ms;
  for (;;) {
    await sleep(Math.max(0, Math.min(pollMs, deadline - Date.now())));
    roots.forEach((root, i) => {
      const now = treeThreadRunTimes(root);
      for (const [tid, ran] of now) last[i].set(tid, ran);
      for (const tid of last[i].keys()) if (!now.has(tid)) ended[i].add(tid);
    });
    if (Date.now() >= deadline) break;
  }
  return roots.map((_, i) => {
    let ns = 0;
    for (const [tid, ran] of last[i]) ns += ran - (start[i].get(tid) ?? 0);
    return { seconds: ns / 1e9, ended: ended[i].size };
  });
}
