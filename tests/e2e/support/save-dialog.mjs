// The GTK save dialog as the end-to-end tests drive it: a home whose Downloads folder is known,
// the dialog found among the shown windows, and confirmed from the keyboard.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

/** A fresh home whose Downloads folder (where the dialog starts) is given by its user-dirs file. */
export function homeWithDownloads() {
  const root = mkdtempSync(join(tmpdir(), 'tarvelo-e2e-'));
  const downloads = join(root, 'Загрузки');
  mkdirSync(downloads);
  mkdirSync(join(root, 'config'));
  writeFileSync(join(root, 'config', 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${downloads}"\n`);
  return { root, downloads };
}

// The save dialog is titled with the application's name; the program's hidden leader window
// bears that name too, so only shown windows count.
export function findSaveDialog() {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Tarvelo$'], { encoding: 'utf8' }).split('\n')[0];
  } catch {
    return null;
  }
}

/** Saves under the offered name. No window manager runs, so the dialog is given the keyboard directly. */
export function confirmSaveDialog(id) {
  execFileSync('xdotool', ['windowfocus', '--sync', id]);
  execFileSync('xdotool', ['key', 'Return']);
}
