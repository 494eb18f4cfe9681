// The processes a test started, found by walking the process tree down from its own child.
import { readdirSync, readFileSync } from 'node:fs';

/**
 * A `stat` record's command name and the fields after it. The name sits in parentheses and may
 * itself hold spaces or parentheses.
 */
function statRecord(stat) {
  const close = stat.lastIndexOf(')');
  return { comm: stat.slice(stat.indexOf('(') + 1, close), fields: stat.slice(close + 2).split(' ') };
}

function processTable() {
  const table = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const { comm, fields } = statRecord(readFileSync(`/proc/${name}/stat`, 'utf8'));
      table.push({ pid: Number(name), ppid: Number(fields[1]), comm });
    } catch {
      // The process ended while the table was read.
    }
  }
  return table;
}

// The command name of every web process WebKit starts (cut to the kernel's 15 characters).
const WEB_PROCESS = 'WebKitWebProces';
// A loaded machine takes its time to start a web process and load a page into it.
export const RECOVERY_BUDGET = 60000;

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

/** Whether the process `pid` has ended, though its parent may not have collected it yet. */
export function processEnded(pid) {
  try {
    return statRecord(readFileSync(`/proc/${pid}/stat`, 'utf8')).fields[0] === 'Z';
  } catch {
    return true;
  }
}

/** Each thread of the running process `pid`: its name, state and where it waits. */
export function threadWaits(pid) {
  return readdirSync(`/proc/${pid}/task`).map((tid) => {
    const read = (file) => {
      try {
        return readFileSync(`/proc/${pid}/task/${tid}/${file}`, 'utf8').trim();
      } catch {
        return '?';
      }
    };
    return `${read('comm')} ${statRecord(read('stat')).fields[0] || '?'} ${read('wchan')}`;
  });
}

/** The web processes below `root`: one per page the program shows. */
export function webProcesses(root) {
  return descendants(root, WEB_PROCESS);
}
