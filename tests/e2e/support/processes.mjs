// The processes a test started, found by walking the process tree down from its own child.
import { readdirSync, readFileSync } from 'node:fs';

function processTable() {
  const table = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      // The command name sits in parentheses and may itself hold spaces or parentheses.
      const close = stat.lastIndexOf(')');
      const comm = stat.slice(stat.indexOf('(') + 1, close);
      const ppid = Number(stat.slice(close + 2).split(' ')[1]);
      table.push({ pid: Number(name), ppid, comm });
    } catch {
      // The process ended while the table was read.
    }
  }
  return table;
}

/** Every process below `root` whose command name starts with `comm`. */
export function descendants(root, comm) {
  const table = processTable();
  const found = [];
  const below = new Set([root]);
  let grew = true;
  while (grew) {
    grew = false;
    for (const entry of table) {
      if (below.has(entry.ppid) && !below.has(entry.pid)) {
        below.add(entry.pid);
        grew = true;
        if (entry.comm.startsWith(comm)) found.push(entry.pid);
      }
    }
  }
  return found;
}
