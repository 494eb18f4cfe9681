// The processes a benchmark's program runs as, read from /proc.
import { readdirSync, readFileSync } from 'node:fs';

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
    } catch {}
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
