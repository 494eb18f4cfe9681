// The GTK save dialog as the end-to-end tests drive it: found among the shown windows and
// confirmed from the keyboard.
import { execFileSync } from 'node:child_process';

// The save dialog is titled with the application's name; the program's hidden leader window
// bears that name too, so only shown windows count.
export function findSaveDialog() {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Tarvelo$'], { encoding: 'utf8' }).split(
      '\n',
    )[0];
  } catch {
    return null;
  }
}

/** Saves under the offered name. No window manager runs, so the dialog is given the keyboard directly. */
export function confirmSaveDialog(id) {
  execFileSync('xdotool', ['windowfocus', '--sync', id]);
  execFileSync('xdotool', ['key', 'Return']);
}
