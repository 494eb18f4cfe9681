// A game of 256 MiB installed from the store end to end (the operator page asks, the host
// downloads it from the online-service double into tmp/ and installs it) against its reference in
// the same run, round by round: the loopback transfer of the same bytes plus the host's own
// installation of the same package from disk. Also the whole program's memory (the host and its
// web processes) at its peak during the store installs above what it held idle, and the stage's
// frame rate during the store installs against the same stretch idle. Medians of the rounds.
//   TARVELO_BENCH_ROUNDS (5), TARVELO_BENCH_PACKAGE_MIB (256)
import { randomBytes } from 'node:crypto';
import { cpSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startStoreDouble, TEAM_QUIZ_GAME_ID, TEST_OPERATOR } from '../tests/service-double/store-double.mjs';
import { e2eBinary, gamePackage } from '../tests/e2e/support/game-packages.mjs';
import { Host, waitFor } from '../tests/e2e/support/host.mjs';
import { descendants, programProcess } from './support/processes.mjs';

const ROUNDS = Math.max(5, Number(process.env.TARVELO_BENCH_ROUNDS ?? 5));
const PAYLOAD_BYTES = Number(process.env.TARVELO_BENCH_PACKAGE_MIB ?? 256) * 1024 * 1024;
const MiB = 1024 * 1024;
const build = process.env.TARVELO_BUILD_DIR ?? 'build';
const program =
  process.env.TARVELO_BINARY ?? (process.env.TARVELO_BUILD_DIR ? resolve(build, 'tarvelo_e2e') : e2eBinary);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const fmt = (value) => value.toFixed(2);
const load = () =>
  loadavg()
    .map((value) => value.toFixed(1))
    .join(' ');

// The quiz with noise (in files under the installer's per-file limit), so the package cannot
// shrink by compression.
const folder = mkdtempSync(join(tmpdir(), 'tarvelo-store-bench-'));
const game = join(folder, 'game');
cpSync(fileURLToPath(new URL('../tests/fixtures/games/team-quiz', import.meta.url)), game, { recursive: true });
const PARTS = 8;
for (let part = 0; part < PARTS; part += 1)
  writeFileSync(join(game, 'screen', `media-${part}.bin`), randomBytes(PAYLOAD_BYTES / PARTS));
const reference = gamePackage(game, '1.0.0');
const fromStore = gamePackage(game, '1.0.1');

/** The resident memory of the program and every process it started, in bytes. */
function programMemory(root) {
  let total = 0;
  for (const pid of [root, ...descendants(root)]) {
    try {
      const rss = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
      if (rss) total += Number(rss[1]) * 1024;
    } catch {
      // A process that ended meanwhile.
    }
  }
  return total;
}

/** Samples the program's memory every few milliseconds until `stop` is called; gives the peak. */
function samplePeak(root) {
  let peak = programMemory(root);
  const timer = setInterval(() => (peak = Math.max(peak, programMemory(root))), 20);
  return () => {
    clearInterval(timer);
    return Math.max(peak, programMemory(root));
  };
}

const service = await startStoreDouble({ packages: { [TEAM_QUIZ_GAME_ID]: fromStore } });
const host = await Host.start({
  program,
  env: { TARVELO_SERVICE_ORIGIN: service.origin, TARVELO_TEST_LOOPBACK_ORIGINS: service.origin },
});
const poll = { timeout: 600000, interval: 25 };
try {
  const root = programProcess(host.driver.pid, program);
  const operator = await host.currentHandle();
  await host.execute(
    `location.replace('tarvelo://localhost/index.html?server=' + encodeURIComponent(arguments[0])); return true;`,
    service.apiBase,
  );
  await waitFor(
    () =>
      host
        .execute(`return !!document.querySelector('[data-ready="true"]') && location.search.includes('server=')`)
        .catch(() => false),
    { what: 'the console' },
  );
  await host.execute(
    `window.__store = document.querySelector('#app').__vue_app__.config.globalProperties.$pinia._s; return true;`,
  );
  await host.executeAsync(
    `const [email, password, done] = arguments;
     const account = window.__store.get('store-account');
     Object.assign(account, { authEmail: email, authPassword: password });
     account.doAuthSubmit().then(() => done(account.isAuthed));`,
    TEST_OPERATOR.email,
    TEST_OPERATOR.password,
  );
  await host.invoke('open_stage_window');
  const stage = await waitFor(() => host.findStage(), { what: 'the stage page', timeout: 60000 });
  await host.execute(`window.__frames = [];
    const tick = () => { window.__frames.push(Date.now()); requestAnimationFrame(tick); };
    requestAnimationFrame(tick); return true;`);
  await host.switchTo(operator);

  // The store install runs in the page; the bench polls for its end, so no driver call waits long.
  const installedLines = async () =>
    (await host.execute(`return window.__store.get('log').text;`))
      .split('\n')
      .filter((line) => /Игра установлена из магазина: .* v1\.0\.1/.test(line)).length;
  const storeInstall = async () => {
    const before = await installedLines();
    await host.execute(
      `const account = window.__store.get('store-account');
       window.__install = { start: performance.now() };
       account.installFromStore(arguments[0]).then(() => { window.__install.ms = performance.now() - window.__install.start; });
       return true;`,
      TEAM_QUIZ_GAME_ID,
    );
    const ms = await waitFor(() => host.execute('return window.__install.ms ?? null;'), {
      what: 'the store install',
      ...poll,
    });
    if ((await installedLines()) !== before + 1) {
      const log = await host.execute(`return window.__store.get('log').text;`);
      throw new Error(`store install failed: ${log.split('\n').slice(-3).join(' | ')}`);
    }
    return ms;
  };
  const loopbackTransfer = async () => {
    const start = performance.now();
    const answer = await fetch(`${service.apiBase}/games/${TEAM_QUIZ_GAME_ID}/download`, {
      headers: { authorization: `Bearer ${service.tokenOf(TEST_OPERATOR.email)}` },
    });
    for await (const chunk of answer.body) void chunk;
    return performance.now() - start;
  };
  const hostInstall = async () => {
    const start = performance.now();
    const alone = await host.invoke('install_game', { pkgPath: reference });
    if (alone.error) throw new Error(`host install failed: ${alone.error}`);
    return performance.now() - start;
  };

  const idleMemory = [];
  const rounds = [];
  for (let round = 0; round < ROUNDS; round += 1) {
    const transferMs = await loopbackTransfer();
    const installMs = await hostInstall();
    idleMemory.push(programMemory(root));
    const peak = samplePeak(root);
    const storeStart = Date.now();
    const storeMs = await storeInstall();
    const storeEnd = Date.now();
    const peakBytes = peak();
    // The same stretch again with nothing to do, for the stage's idle frame rate.
    await new Promise((done) => setTimeout(done, storeEnd - storeStart));
    const idleEnd = Date.now();
    rounds.push({
      transferMs,
      installMs,
      storeMs,
      peakBytes,
      idleBytes: idleMemory.at(-1),
      storeStart,
      storeEnd,
      idleStart: storeEnd,
      idleEnd,
    });
    console.log(
      `round ${round + 1}: store ${storeMs.toFixed(0)} ms, reference ${(transferMs + installMs).toFixed(0)} ms (transfer ${transferMs.toFixed(0)} + install ${installMs.toFixed(0)}), ` +
        `memory above idle ${((peakBytes - idleMemory.at(-1)) / MiB).toFixed(0)} MiB, load ${load()}`,
    );
  }

  await host.switchTo(stage);
  const framesBetween = 'const [a, b] = arguments; return window.__frames.filter((t) => t >= a && t <= b).length;';
  const fps = async (from, to) => (await host.execute(framesBetween, from, to)) / ((to - from) / 1000);
  const stageRatios = [];
  for (const round of rounds)
    stageRatios.push((await fps(round.storeStart, round.storeEnd)) / (await fps(round.idleStart, round.idleEnd)));

  const mib = (statSync(fromStore).size / MiB).toFixed(0);
  const ratio = median(rounds.map((round) => round.storeMs / (round.transferMs + round.installMs)));
  const above = median(rounds.map((round) => (round.peakBytes - round.idleBytes) / MiB));
  console.log(`package ${mib} MiB, ${ROUNDS} rounds, medians:`);
  console.log(
    `  reference (loopback transfer + host installation from disk): ${median(rounds.map((r) => r.transferMs + r.installMs)).toFixed(0)} ms`,
  );
  console.log(`  store install end to end: ${median(rounds.map((r) => r.storeMs)).toFixed(0)} ms`);
  console.log(`  store install / reference: ${fmt(ratio)}x (goal at most 1.3x)`);
  console.log(
    `  whole program's peak memory above idle: ${above.toFixed(0)} MiB (goal at most 64 MiB; idle ${(median(idleMemory) / MiB).toFixed(0)} MiB)`,
  );
  console.log(`  stage frame rate during the store install / idle: ${fmt(median(stageRatios))}`);
  console.log(`  load average at the end: ${load()}`);
} finally {
  await host.stop();
  await service.close();
  rmSync(folder, { recursive: true, force: true });
  rmSync(reference, { force: true });
  rmSync(fromStore, { force: true });
}
