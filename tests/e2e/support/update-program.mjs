// An installed copy of the test build beside the service double's release area, for the update
// tests: the next release is signed with the test key and offered as each test chooses.
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, readlinkSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { Host, binary } from './host.mjs';
import { startServiceDouble } from '../../service-double/service-double.mjs';
import { changelogModule } from '../../service-double/changelog-module.mjs';
import { updatesModule } from '../../service-double/updates-module.mjs';
import { makeRelease } from '../../service-double/updates.mjs';

export const buildDir = dirname(binary);
export const runningVersion = readFileSync(new URL('../../../VERSION', import.meta.url), 'utf8').trim();

// The next release's number, as its own host_info would say: the test build adds one to the patch.
export function nextVersion() {
  const [major, minor, patch] = runningVersion.split('.').map(Number);
  return `${major}.${minor}.${patch + 1}`;
}

/** The id of the process that runs the file at `path`, or null. */
export function programPid(path) {
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      if (readlinkSync(`/proc/${pid}/exe`) === path) return pid;
    } catch {
      // A process that ended meanwhile.
    }
  }
  return null;
}

/**
 * Runs `body` with the installed program started against the double, which offers `offer`
 * ("release", "tampered" or "current") and serves `changelog` as the version history. The
 * release is signed as `signedVersion` (its own version unless given); `env` adds to the program's
 * environment.
 */
export async function withProgram(
  offer,
  body,
  { changelog = [], pieceDelayMs = 0, trickle = false, signedVersion, env: more = {} } = {},
) {
  const folder = mkdtempSync(join(tmpdir(), 'tarvelo-update-'));
  const release = makeRelease({
    program: join(buildDir, 'tarvelo_e2e_next'),
    version: nextVersion(),
    secretKey: join(buildDir, 'test-keys', 'update-signing.key'),
    folder,
    signedVersion,
  });
  const installed = join(folder, 'install', 'tarvelo');
  mkdirSync(dirname(installed), { recursive: true });
  copyFileSync(join(buildDir, 'tarvelo_e2e'), installed);
  const double = await startServiceDouble({
    modules: [
      updatesModule({ release, runningVersion, offer, pieceDelayMs, trickle }),
      changelogModule({ releases: changelog }),
    ],
  });
  const env = { TARVELO_SERVICE_ORIGIN: double.origin, ...more };
  let host = null;
  try {
    host = await Host.start({ program: installed, env });
    await body({ host, installed, release, double, env });
  } finally {
    await host?.stop();
    await double.close();
    rmSync(folder, { recursive: true, force: true });
  }
}
