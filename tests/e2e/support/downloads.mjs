// A home for the program whose Downloads folder is a known, empty folder of its own, and saves into it.
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export function homeWithDownloads() {
  const root = mkdtempSync(join(tmpdir(), 'tarvelo-e2e-'));
  const downloads = join(root, 'Загрузки');
  mkdirSync(downloads);
  mkdirSync(join(root, 'config'));
  writeFileSync(join(root, 'config', 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${downloads}"\n`);
  return { root, downloads };
}

/** Page script: asks the host to save an export file; the answer lands in `window.__saved`. */
export const startSave = `
  window.__saved = undefined;
  window.__TARVELO_HOST__.invoke('save_export_file', arguments[0])
    .then((value) => { window.__saved = { value }; }, (error) => { window.__saved = { error }; });`;
