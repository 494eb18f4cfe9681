// What the window manager side sees of the program's windows, through xdotool.
import { execFileSync } from 'node:child_process';

export function findWindows(title) {
  try {
    return execFileSync('xdotool', ['search', '--name', `^${title}$`], { encoding: 'utf8' })
      .split('\n')
      .filter(Boolean);
  } catch {
    return [];
  }
}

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
