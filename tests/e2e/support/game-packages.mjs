// Signed game packages for end-to-end tests, made by the build's packaging tool with the key that
// the build generated for the test program.
import { execFileSync } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { binary } from './host.mjs';

const buildDir = dirname(binary);

/** The program whose compiled-in package key is the build's test key. */
export const e2eBinary = join(buildDir, 'tarvelo_e2e');

const gamesFolder = fileURLToPath(new URL('../../fixtures/games/', import.meta.url));

const makePackageTool = join(buildDir, 'tests', 'package_kit', 'tarvelo_make_package');
const testKey = join(buildDir, 'test-keys', 'package-signing.key');

/** Packs and signs the game in `tests/fixtures/games/<folder>` (or any folder given by its absolute path) as `version`; gives the package file's path. */
export function gamePackage(folder, version) {
  const out = join(mkdtempSync(join(tmpdir(), 'tarvelo-package-')), `${version}.tvpk`);
  execFileSync(makePackageTool, [resolve(gamesFolder, folder), testKey, out, version]);
  return out;
}

/** The fixture game that plays by the rules, packed as `version`. */
export const fixturePackage = (version) => gamePackage('fixture-game', version);

/** The two-team quiz, the one game with an operator's control panel, as `version`. */
export const teamQuizPackage = (version) => gamePackage('team-quiz', version);
