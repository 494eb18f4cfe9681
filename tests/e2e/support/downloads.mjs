// A home for the program whose Downloads folder is a known, empty folder of its own.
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
