// What the window manager side sees of the program's windows, through xdotool.
import { execFileSync, spawnSync } from 'node:child_process';
import { setTimeout as sleep } from 'node:timers/promises';
import { until } from '../../../web/e2e/support/until.mjs';

// A search that meets a window closing under it (a web process ending takes its own window along)
// ends on an X error, not on an answer: it is asked again.
const SEARCH_ATTEMPTS = 20;
// How long a confirmed save dialog may stay open before its key is taken for lost.
const RECONFIRM_AFTER_MS = 3000;
// Returns given to one typing of a path into an open dialog before it is typed again.
const RETURNS_PER_TYPING = 3;

/** The ids of the windows `xdotool search` finds by these criteria; none is an empty list. */
export function searchWindows(...criteria) {
  for (let attempt = 1; ; attempt += 1) {
    const search = spawnSync('xdotool', ['search', ...criteria], { encoding: 'utf8' });
    if (search.status === 0) return search.stdout.split('\n').filter(Boolean);
    if (!search.stderr.includes('X Error') || attempt === SEARCH_ATTEMPTS) return [];
  }
}

export const findWindows = (title) => searchWindows('--name', `^${title}$`);

// A file dialog (open or save) is titled with the application's name; the program's hidden leader
// window bears that name too, so only shown windows count.
export const findFileDialog = () => searchWindows('--onlyvisible', '--name', '^Tarvelo$')[0] ?? null;

export function windowGeometry(id) {
  const out = execFileSync('xdotool', ['getwindowgeometry', '--shell', id], { encoding: 'utf8' });
  return Object.fromEntries(
    out
      .trim()
      .split('\n')
      .map((line) => line.split('='))
      .map(([k, v]) => [k, Number(v)]),
  );
}

// A picture of a window as the X server shows it (the WebDriver snapshot of a WebKitGTK view comes
// back empty under Xvfb, while the window itself is drawn).
export function windowScreenshot(id, file) {
  // Without a window `import` waits for one to be clicked, which under Xvfb never comes.
  if (!id) throw new Error(`no window to take a picture of for ${file}`);
  execFileSync('import', ['-window', id, file]);
}

// The size limits the program asked the window manager for.
export function minimumSize(id) {
  const hints = execFileSync('xprop', ['-id', id, 'WM_NORMAL_HINTS'], { encoding: 'utf8' });
  const match = /minimum size: (\d+) by (\d+)/.exec(hints);
  return match ? [Number(match[1]), Number(match[2])] : null;
}

export function screenSize() {
  const out = execFileSync('xdotool', ['getdisplaygeometry'], { encoding: 'utf8' }).trim().split(/\s+/);
  return out.map(Number);
}

// Every window the X server knows, children and unmapped ones included, one line each (its id,
// name and geometry): a window or box that a page put up shows here as a new line.
export function windowTree() {
  const out = execFileSync('xwininfo', ['-root', '-tree'], { encoding: 'utf8' });
  return out
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => /^0x[0-9a-f]+ /.test(line))
    .sort();
}

/**
 * The windows in `after` that `before` did not have. Each web process keeps a hidden 10 x 10 window of
 * its own; processes start and end with pages (late on a busy machine), so those are no page's doing.
 */
export function windowsAdded(before, after) {
  const webProcess = /^0x[0-9a-f]+ "WebKitWebProcess": \("WebKitWebProcess" "WebKitWebProcess"\)\s+10x10\+10\+10/;
  return after.filter((line) => !before.includes(line) && !webProcess.test(line));
}

/**
 * Confirms the save dialog under the name it offers and waits until `done` answers something, which
 * it gives back. No window manager runs, so the dialog is given the keyboard directly. On a loaded
 * machine the key can reach the dialog before it takes keys: a dialog still open a while later is
 * confirmed again (and one that closes under the key has no window left to give it to).
 */
export async function saveThroughDialog(done, { what, timeout }) {
  const confirm = (id) => {
    spawnSync('xdotool', ['windowfocus', '--sync', id]);
    spawnSync('xdotool', ['key', 'Return']);
    return Date.now();
  };
  let confirmed = confirm(await until(findFileDialog, { what: 'the save dialog' }));
  return until(
    async () => {
      const answer = await done();
      if (answer) return answer;
      const still = findFileDialog();
      if (still && Date.now() - confirmed > RECONFIRM_AFTER_MS) confirmed = confirm(still);
      return false;
    },
    { what, timeout },
  );
}

/**
 * Opens the file at `path` through the open dialog, typed into its location field as a person would;
 * a dialog that never takes it leaves its picture in `picture`. No window manager runs, so the dialog
 * is given the keyboard directly. On a loaded machine the dialog may still be setting itself up while
 * the path is typed, and clear the field after its first character: a path it did not take is typed
 * again over the whole field. The field completes what is typed and may take a Return for itself.
 * The dialog may close under any of these keys, which then have no window to go to.
 */
export async function openThroughDialog(path, { picture }) {
  const id = await until(findFileDialog, { what: 'the open dialog' });
  const xdotool = (...args) => spawnSync('xdotool', args);
  xdotool('windowfocus', '--sync', id);
  xdotool('key', 'ctrl+l');
  let returns = 0;
  await until(
    async () => {
      if (findFileDialog() !== id) return true;
      if (returns % RETURNS_PER_TYPING === 0) {
        xdotool('windowfocus', '--sync', id);
        xdotool('key', 'ctrl+a');
        xdotool('type', '--delay', '15', path);
      }
      returns += 1;
      xdotool('key', '--window', id, 'Return');
      await sleep(700);
      return findFileDialog() !== id;
    },
    { what: 'the open dialog to take the file' },
  ).catch((error) => {
    windowScreenshot(id, picture);
    throw new Error(`${error.message} (its picture: ${picture})`);
  });
}
