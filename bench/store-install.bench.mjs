// A 256 MiB game installed from the store end to end (download from the online-service double,
// hand-over to the host as base64, installation) as a ratio to the host-side installation of the
// same package alone, both in this run; and the stage page's frame rate during the store install
// as a ratio to its idle frame rate.
import { randomBytes } from 'node:crypto';
import { cpSync, mkdtempSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startStoreDouble, TEAM_QUIZ_GAME_ID, TEST_OPERATOR } from '../tests/service-double/store-double.mjs';
import { e2eBinary, gamePackage } from '../tests/e2e/support/game-packages.mjs';
import { Host, waitFor } from '../tests/e2e/support/host.mjs';

const PAYLOAD_BYTES = 256 * 1024 * 1024;
const IDLE_MS = 3000;
const build = process.env.TARVELO_BUILD_DIR ?? 'build';
const program = process.env.TARVELO_BINARY ?? (process.env.TARVELO_BUILD_DIR ? resolve(build, 'tarvelo_e2e') : e2eBinary);

// The quiz with 256 MiB of noise (in files under the installer's per-file limit), so the package
// cannot shrink by compression.
const folder = mkdtempSync(join(tmpdir(), 'tarvelo-store-bench-'));
const game = join(folder, 'game');
cpSync(fileURLToPath(new URL('../tests/fixtures/games/team-quiz', import.meta.url)), game, { recursive: true });
const PARTS = 8;
for (let part = 0; part < PARTS; part += 1) writeFileSync(join(game, 'screen', `media-${part}.bin`), randomBytes(PAYLOAD_BYTES / PARTS));
const reference = gamePackage(game, '1.0.0');
const fromStore = gamePackage(game, '1.0.1');

const store = `window.__store = document.querySelector('#app').__vue_app__.config.globalProperties.$pinia._s; return true;`;
const install = `
  const [id, done] = arguments;
  const account = window.__store.get('store-account');
  const start = performance.now();
  account.installFromStore(id).then(() => done({ ms: performance.now() - start }), (e) => done({ error: String(e) }));`;
const recordFrames = `
  window.__frames = [];
  const tick = () => { window.__frames.push(Date.now()); requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
  return true;`;
const framesBetween = 'const [a, b] = arguments; return window.__frames.filter((t) => t >= a && t <= b).length;';

const service = await startStoreDouble({ packages: { [TEAM_QUIZ_GAME_ID]: fromStore } });
const host = await Host.start({ program, env: { TARVELO_SERVICE_ORIGIN: service.origin, TARVELO_TEST_LOOPBACK_ORIGINS: service.origin } });
try {
  const operator = await host.currentHandle();
  await host.execute(`location.replace('tarvelo://localhost/index.html?server=' + encodeURIComponent(arguments[0])); return true;`, service.apiBase);
  await waitFor(() => host.execute(`return !!document.querySelector('[data-ready="true"]') && location.search.includes('server=')`).catch(() => false), { what: 'the console' });
  await host.execute(store);
  await host.executeAsync(
    `const [email, password, done] = arguments;
     const account = window.__store.get('store-account');
     Object.assign(account, { authEmail: email, authPassword: password });
     account.doAuthSubmit().then(() => done(account.isAuthed));`,
    TEST_OPERATOR.email,
    TEST_OPERATOR.password,
  );

  const hostStart = Date.now();
  const alone = await host.invoke('install_game', { pkgPath: reference });
  const hostMs = Date.now() - hostStart;
  if (alone.error) throw new Error(`host install failed: ${alone.error}`);

  await host.invoke('open_stage_window');
  const stage = await waitFor(() => host.findStage(), { what: 'the stage page', timeout: 30000 });
  await host.execute(recordFrames);
  await host.switchTo(operator);
  const idleStart = Date.now();
  await new Promise((done) => setTimeout(done, IDLE_MS));
  const idleEnd = Date.now();

  const busyStart = Date.now();
  const result = await host.executeAsync(install, TEAM_QUIZ_GAME_ID);
  const busyEnd = Date.now();
  const log = await host.execute(`return window.__store.get('log').text;`);
  if (result.error || !/Игра установлена из магазина: .* v1\.0\.1/.test(log)) throw new Error(`store install failed: ${result.error ?? log.split('\n').slice(-3).join(' | ')}`);

  await host.switchTo(stage);
  const idleFps = (await host.execute(framesBetween, idleStart, idleEnd)) / ((idleEnd - idleStart) / 1000);
  const busyFps = (await host.execute(framesBetween, busyStart, busyEnd)) / ((busyEnd - busyStart) / 1000);
  const fmt = (v) => v.toFixed(2);
  const mib = (statSync(fromStore).size / 1048576).toFixed(0);
  console.log(`host installation alone (${mib} MiB package): ${hostMs} ms`);
  console.log(`store install end to end (download, hand-over, installation): ${fmt(result.ms)} ms`);
  console.log(`store install / host installation alone: ${fmt(result.ms / hostMs)}`);
  console.log(`stage frame rate: idle ${fmt(idleFps)} fps, during the store install ${fmt(busyFps)} fps, ratio ${fmt(busyFps / idleFps)}`);
} finally {
  await host.stop();
  await service.close();
  rmSync(folder, { recursive: true, force: true });
  rmSync(reference, { force: true });
  rmSync(fromStore, { force: true });
}
