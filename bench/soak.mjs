// A long mixed show on the real program, for memory, stage smoothness and recovery:
// `make soak` (TARVELO_SOAK_STEPS steps, 2000 by default, one every TARVELO_SOAK_STEP_MS, 700 ms).
// Every block type runs (the chat over the service doubles, the game from an installed package),
// each step previews another row first, music plays from the DJ player under the visualizer, the
// browser is put on the stage for a tenth of the run, the stage window is closed and reopened 10
// times and the push double dropped 20 times; after the warm-up and at the end both pages are made to
// collect their garbage, and at the end the stage's web process is killed 5 times, a little over a
// minute apart. It reports per process memory (start, after warm-up, end, slope after warm-up), what
// the pages hold once collected after the warm-up against the end, stage frames over 100 ms,
// crashes, how long the stage took to show each step's block against a bare round trip between
// the same pages, every recovery time, and a census of what each page holds (elements, canvases,
// timers, listeners, object addresses, audio nodes) with what a forced collection leaves of it.
// A stage page that hangs is counted and the run goes on: the console has the program end it and
// load it again, and the run times how long the stage took from its last beat to show the current
// block again; one the console leaves hung is kept as its stacks and reopened. A hang of the
// engine's own comes too rarely to time in one run, so the run also hangs the stage page itself
// three times as the engine does, its process stopped (once under the browser), and counts those
// apart. Once it keeps the stage page busy instead (its script spinning): the program must leave
// that page to the operator, and the run takes the console's offer of a reload as an operator would.
// Every end of a stage page is checked from outside: one whose main thread was running just before
// it was ended without the operator is counted as an unasked end of a busy page.
// The figures also go to test-results/soak-<label>.json, the program's own log to soak-<label>.log.
import { execFile, execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { cpus, loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import { startDoubles } from '../tests/service-double/doubles.mjs';
import { CONSOLE_READY, waitFor } from '../tests/e2e/support/host.mjs';
import { startAfterFirst } from './support/console.mjs';
import { descendants } from './support/processes.mjs';
import { commandName, percentile, pssMib, seriesFigures } from './support/memory.mjs';
import { blockSignature, OPERATOR_SCRIPT, STAGE_SCRIPT } from './support/soak-pages.mjs';
import { CENSUS_SCRIPT } from './support/soak-census.mjs';
import { matchSteps } from './support/soak-steps.mjs';
import {
  ENDED_ASKED,
  ENDED_BLOCKED,
  ENDED_FOR_CONSOLE,
  lineCounter,
  mainThreadTicks,
  ranWithin,
  silenceStart,
} from './support/soak-hangs.mjs';
import { fixturePackage } from '../tests/e2e/support/game-packages.mjs';
import { toneWav } from '../web/e2e/support/tones.mjs';
import { findWindows, windowScreenshot } from '../tests/e2e/support/x11.mjs';

// The build's test program, tools and key come from one folder; TARVELO_BINARY must name its `tarvelo`.
const build = resolve(process.env.TARVELO_BUILD_DIR ?? 'build');
const STEPS = Number(process.env.TARVELO_SOAK_STEPS ?? 2000);
const STEP_MS = Number(process.env.TARVELO_SOAK_STEP_MS ?? 700);
const LABEL = process.env.TARVELO_SOAK_LABEL ?? 'run';
// The memory figures leave out a warm-up: 5 minutes, or a fifth of a shorter run (its steps times their
// spacing), unless set in minutes.
const WARMUP_MS = process.env.TARVELO_SOAK_WARMUP_MIN
  ? Number(process.env.TARVELO_SOAK_WARMUP_MIN) * 60000
  : Math.min(5 * 60000, STEPS * STEP_MS * 0.2);
if (!(WARMUP_MS >= 0)) throw new Error('TARVELO_SOAK_WARMUP_MIN must be a number of minutes');
const STAGE_REOPENS = 10;
const STAGE_KILLS = 5;
const PUSH_DROPS = 20;
// Where the run stops the stage page's process, as parts of the run: the middle one falls in the browser's spell.
const FREEZES_AT = [0.3, 0.5, 0.7];
// Where the run keeps the stage page busy for good.
const BUSY_AT = 0.85;
const SAMPLE_MS = 10000;
const BATCH = 20;
// The census of both pages is taken every this many steps.
const CENSUS_EVERY = 200;
// The host leaves a page that died again within a minute of each of three reloads in a row; the
// kills are spaced beyond that, so each one measures a recovery, never that limit.
const KILL_SPACING_MS = 65000;
const COLLECTION_SETTLE_MS = 20000;
// What the pages hold once collected is taken after the warm-up, past the readings that open the
// figures after it (seriesFigures reads the first five, one every SAMPLE_MS), and again at the end.
const WARM_COLLECTION_MS = WARMUP_MS + 6 * SAMPLE_MS;
// A recovery slower than this is a failure; the run then closes and reopens the stage itself.
const RECOVERY_LIMIT_MS = 20000;
// The console ends a hung stage page after 10 s of silence; a stage silent this long was left hung.
const LEFT_HUNG_MS = 45000;
// A busy page is offered to the operator after 30 s of silence; one silent this long was not offered.
const LEFT_BUSY_MS = 75000;
const RELOAD_OFFER =
  'Сцена не отвечает. Перезагрузить страницу сцены? Программа и текущий блок вернутся на сцену сами.';
// How often the stage page's main thread is read from outside, and the span before an end that tells
// whether it was running.
const THREAD_READ_MS = 500;
const RAN_BEFORE_END = [2500, 500];
// A stage silent this long (two beats missed) gets its stacks taken, before the console has it ended;
// the debugger holds the page meanwhile.
const SILENT_STACKS_MS = 7000;
// What the stage may take from its last beat to show the current block again after a hang.
const HANG_RECOVERY_AIM_MS = 15000;
const WEB_PROCESS = 'WebKitWebProces';
const FADE_MS = 200;
// What the stage waits by design on every step: a placed block counts as ready 50 ms later, then
// the old block fades out.
const STAGE_WAITS_MS = 50 + FADE_MS;
const RESULTS = fileURLToPath(new URL('../test-results/', import.meta.url));

mkdirSync(RESULTS, { recursive: true });
const log = (text) => console.log(`[${new Date().toISOString().slice(11, 19)}] ${text}`);
const wall = () => performance.timeOrigin + performance.now();

// ---- the show --------------------------------------------------------------------------------

function program(gameId, chat) {
  const blocks = [
    { type: 'splash', id: 'b-welcome', title: 'Добро пожаловать', color: '#1e3a8a' },
    { type: 'video', id: 'b-video', title: 'Видео', mediaId: 'vid-intro', loop: true },
    { type: 'pause', id: 'b-pause', label: 'Перерыв' },
    { type: 'music', id: 'b-music', title: 'Музыка', mediaId: 'aud-bg' },
    { type: 'visualizer', id: 'b-viz', title: 'Танцпол', preset: 'bars', palette: 'violet' },
    { type: 'av', id: 'b-av', title: 'Песня', audioId: 'aud-bg', videoId: 'vid-intro', loop: true },
    { type: 'game', id: 'b-game', title: 'Игра', gameId, packageVersion: '1.0.0' },
    { type: 'chat', id: 'b-chat', title: 'Чат', chatSessionId: chat.id, publicCode: chat.publicCode },
    { type: 'splash', id: 'b-toast', title: 'Тост', color: '#7c2d12' },
    { type: 'visualizer', id: 'b-viz2', title: 'Кольца', preset: 'rings', palette: 'sunset' },
  ];
  return { id: 'show-soak', title: 'Долгий вечер', version: 1, defaults: { transitionDurationMs: FADE_MS }, blocks };
}

/** Which step does what: evenly spread events, never two on one step, none inside the browser spell. */
function schedule(steps) {
  const events = new Map();
  const mirrorFrom = Math.round(steps * 0.45);
  const mirrorTo = Math.round(steps * 0.55);
  events.set(mirrorFrom, 'mirror-on');
  events.set(mirrorTo, 'mirror-off');
  const place = (at, what) => {
    let step = Math.max(5, Math.min(steps - 5, Math.round(at)));
    while (events.has(step) || (step > mirrorFrom - 3 && step < mirrorTo + 3)) step += 1;
    if (step < steps) events.set(step, what);
  };
  for (let k = 0; k < STAGE_REOPENS; k += 1) place(((k + 0.5) * steps) / STAGE_REOPENS, 'reopen');
  for (const at of FREEZES_AT) {
    const step = Math.round(at * steps);
    if (step > mirrorFrom && step < mirrorTo) events.set(step, 'freeze');
    else place(step, 'freeze');
  }
  place(BUSY_AT * steps, 'busy');
  for (let k = 0; k < PUSH_DROPS; k += 1) {
    place(((k + 0.1) * steps) / PUSH_DROPS, 'push-down');
    place(((k + 0.1) * steps) / PUSH_DROPS + 8, 'push-up');
  }
  return events;
}

// ---- the run ---------------------------------------------------------------------------------

const doubles = await startDoubles();
const chat = (await doubles.ask('POST', '/chat', { title: 'Юбилей', moderation: 'manual' })).data;
await doubles.ask('POST', `/chat/${chat.id}/status`, { status: 'live' });
await doubles.ask('POST', `/chat/${chat.id}/screen/wall`);
const browserPages = createServer((request, response) => {
  const rows = Array.from({ length: 200 }, (_, n) => `<p>Строка ${n + 1}</p>`).join('');
  response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
  response.end(`<!doctype html><meta charset="utf-8"><title>Сайт</title><h1>Меню вечера</h1>${rows}`);
});
await new Promise((resolve) => browserPages.listen(0, '127.0.0.1', resolve));
const browserUrl = `http://127.0.0.1:${browserPages.address().port}/menu`;

const serviceOrigin = new URL(doubles.service.apiBase).origin;
const push = `${doubles.chatConfig.host}:${doubles.chatConfig.port}`;
const binaryPath = join(build, 'tarvelo_e2e');
const host = await startAfterFirst({
  program: binaryPath,
  env: { TARVELO_SERVICE_ORIGIN: serviceOrigin, TARVELO_TEST_LOOPBACK_ORIGINS: `ws://${push} http://${push}` },
});

const report = {
  label: LABEL,
  steps: STEPS,
  stepMs: STEP_MS,
  cores: cpus().length,
  loadAtStart: loadavg(),
  stepLatencies: [],
  missedSteps: 0,
  missed: [],
  bare: [],
  recoveries: [],
  // Each hung stage page: the step, whether the program ended it by itself, and the time from its
  // last beat until the stage showed the current block again (null: not shown within the limit).
  hangs: [],
  // The page kept busy by the run: whether the program ended it by itself, when the console offered
  // a reload after its last beat, and when the block was back after the offer was taken.
  busy: [],
  // Ends of the stage page without the operator whose main thread was running just before.
  busyEndsUnasked: 0,
  longFrames: 0,
  frames: 0,
  longestFrameMs: 0,
  crashes: { stagePage: 0, operatorPage: 0, program: 0 },
  memory: {},
  census: [],
  // Forced collections: after the warm-up, and at the end.
  collections: [],
};
const samples = new Map(); // pid → {role, series: [{t, mib}]}
const started = Date.now();
let stagePid = null;
const stagePids = [];
const ourEnds = new Set(); // stage processes we ended ourselves (kill or close)
let operatorPid = null;
let programPid = null;
let current = -1;
let blocks = [];
let stage = null;
let operator = null;
const endedForConsole = lineCounter(host.output, ENDED_FOR_CONSOLE);
// When the program said it ended the stage page, as the run heard it (a line cut between two chunks is missed).
const endsSeen = [];
// The stage page's main thread, read from outside.
const threadReadings = [];
// Ends without the operator not yet checked against those readings: {at, pid}.
const blockedEnds = [];
host.driver.stderr.on('data', (chunk) => {
  const text = chunk.toString();
  if (text.includes(ENDED_FOR_CONSOLE)) endsSeen.push(wall());
  if (text.includes(ENDED_BLOCKED)) blockedEnds.push({ at: wall(), pid: stagePid });
});
const endedBlocked = lineCounter(host.output, ENDED_BLOCKED);
const endedAsked = lineCounter(host.output, ENDED_ASKED);
function readStageThread() {
  const ticks = stagePid ? mainThreadTicks(stagePid) : null;
  if (ticks !== null) threadReadings.push({ t: wall(), pid: stagePid, ticks });
  while (threadReadings.length && threadReadings[0].t < wall() - 60000) threadReadings.shift();
  // The readings just before an end tell whether the page was running when it was ended.
  while (blockedEnds.length && blockedEnds[0].at < wall() - 5000) {
    const end = blockedEnds.shift();
    const ran = ranWithin(threadReadings, end.pid, end.at - RAN_BEFORE_END[0], end.at - RAN_BEFORE_END[1]);
    if (ran) {
      report.busyEndsUnasked += 1;
      log(`the stage page ${end.pid} was ended without the operator while its main thread ran`);
    }
  }
}
// The processes the run stopped: let go again at the end, whatever became of them.
const stoppedPids = new Set();
// The busy page the run made, until its end is taken in.
let busyPending = null;
let hangsSeen = 0;
// Hangs the run made itself that have not been taken in yet.
let freezesPending = 0;
function madeByRun() {
  if (freezesPending === 0) return false;
  freezesPending -= 1;
  return true;
}
// Beats before this moment do not count against the stage (it was closed, reopened or just recovered).
let calmFrom = 0;

function sample() {
  const t = Date.now() - started;
  const seen = new Set([programPid, ...descendants(host.driver.pid)]);
  for (const pid of seen) {
    if (!pid) continue;
    const name = commandName(pid);
    let role = null;
    if (pid === programPid) role = 'program';
    else if (pid === operatorPid) role = 'operator page';
    else if (stagePids.includes(pid)) role = `stage page #${stagePids.indexOf(pid) + 1}`;
    else if (name?.startsWith('WebKitNetworkPr')) role = `network ${pid}`;
    else if (name?.startsWith(WEB_PROCESS)) role = `other web ${pid}`;
    if (!role) continue;
    const mib = pssMib(pid);
    if (mib === null) continue;
    if (!samples.has(pid)) samples.set(pid, { role, series: [] });
    samples.get(pid).role = role;
    samples.get(pid).series.push({ t, mib });
  }
  if (stagePid && !ourEnds.has(stagePid) && pssMib(stagePid) === null) {
    ourEnds.add(stagePid);
    // Ended by the program for a hang the step loop has not taken in yet: no crash. The program
    // says so only once the process is gone, so the end is judged again when the run is over.
    if (endedForConsole() > hangsSeen) return;
    unexplainedEnds.add(stagePid);
    log(`the stage page's process ${stagePid} ended, and not yet at the console's request`);
  }
}
// Stage processes that ended with no hang taken in to explain it: crashes, unless a hang claims them.
const unexplainedEnds = new Set();

const webProcesses = () =>
  new Set(descendants(host.driver.pid).filter((pid) => commandName(pid)?.startsWith(WEB_PROCESS)));
async function newWebProcess(before) {
  return waitFor(
    () => {
      const fresh = [...webProcesses()].filter((pid) => !before.has(pid) && !stagePids.includes(pid));
      return fresh.length ? Math.max(...fresh) : null;
    },
    { what: "the stage page's web process", timeout: 60000 },
  );
}

const onOperator = async (script, ...args) => {
  await host.switchTo(operator);
  return host.execute(script, ...args);
};
async function onStage(script, ...args) {
  if (!stage) return null;
  await host.switchTo(stage);
  return host.execute(script, ...args).catch(() => null);
}
const statusOfStage = () =>
  onOperator('return document.querySelector(\'[data-testid="status-stage"]\').textContent.trim()');
const consoleReady = () => host.consoleReady();

async function prepareStage() {
  stage = await waitFor(() => host.findStage(), { what: 'the stage page', timeout: 60000 });
  await host.execute(STAGE_SCRIPT, doubles.chatConfig);
  await host.execute(CENSUS_SCRIPT);
  await host.switchTo(operator);
}

/** Waits until the stage shows the operator's current block; the time it took from `since`. */
async function stageBack(since, what) {
  const wanted = blockSignature(blocks[current]);
  const seen = await waitFor(
    () =>
      rejoining(async () => {
        if (!stage) stage = await host.findStage();
        if (!stage) return null;
        const shown = await onStage(`return window.__soak ? window.__soak.shown : null`);
        if (shown === null) {
          await onStage(STAGE_SCRIPT, doubles.chatConfig);
          await onStage(CENSUS_SCRIPT);
        }
        return shown === wanted ? wall() : null;
      }),
    { what, timeout: RECOVERY_LIMIT_MS, interval: 50 },
  ).catch(() => null);
  await rejoining(() => host.switchTo(operator));
  return seen === null ? null : seen - since;
}

/**
 * A driver call that may meet the driver letting go of its session, as it does a moment after the
 * program ends a page: the run joins again and the call answers null, to be made again.
 */
async function rejoining(call) {
  try {
    return await call();
  } catch (error) {
    if (await host.sessionAlive()) throw error;
    await keepSession();
    return null;
  }
}

/**
 * The stacks of a stage page silent for a while, taken without waiting: the console may have the
 * program end it any moment, and a debugger half-way through still tells where its threads stood.
 */
const silentStacksTaken = new Set();
function keepSilentStageStacks(pid) {
  if (!pid || silentStacksTaken.has(pid)) return;
  silentStacksTaken.add(pid);
  const file = join(RESULTS, `soak-${LABEL}-silent-stacks-${pid}.txt`);
  execFile(
    'gdb',
    ['-p', String(pid), '-batch', '-ex', 'thread apply all bt'],
    { encoding: 'utf8', timeout: 120000, maxBuffer: 64 << 20 },
    (error, stacks) => {
      if (stacks) writeFileSync(file, stacks);
      log(`stacks of the silent stage page ${pid}: ${stacks ? file : `none (${error?.message.split('\n')[0]})`}`);
    },
  );
}

/** Writes every thread's stack of a page's process beside the figures, where a debugger is at hand. */
function keepStacks(pid) {
  if (!pid || pssMib(pid) === null) return;
  const file = join(RESULTS, `soak-${LABEL}-stacks-${pid}.txt`);
  try {
    const stacks = execFileSync('gdb', ['-p', String(pid), '-batch', '-ex', 'thread apply all bt'], {
      encoding: 'utf8',
      timeout: 120000,
      stdio: ['ignore', 'pipe', 'ignore'],
    });
    writeFileSync(file, stacks);
    log(`stacks of process ${pid}: ${file}`);
  } catch (error) {
    log(`no stacks of process ${pid}: ${error.message.split('\n')[0]}`);
  }
}

async function takeStageFigures() {
  const taken = await onStage('return window.__soak ? window.__soak.take() : null');
  await host.switchTo(operator);
  if (!taken) return [];
  report.frames += taken.frames;
  report.longFrames += taken.longFrames;
  report.longestFrameMs = Math.max(report.longestFrameMs, taken.longest);
  return taken.changes;
}

async function openStage() {
  const before = webProcesses();
  await onOperator('document.querySelector(\'[data-testid="stage-button"]\').click(); return true;');
  stagePid = await newWebProcess(before);
  stagePids.push(stagePid);
  await prepareStage();
}

async function reopenStage(kind) {
  stage = null;
  if (stagePid) ourEnds.add(stagePid);
  await onOperator("window.__TARVELO_HOST__.invoke('close_stage_window', {}); return true;");
  await waitFor(async () => (await statusOfStage()) === 'Сцена закрыта', { what: 'the stage closed', timeout: 30000 });
  const before = webProcesses();
  const since = wall();
  await onOperator('document.querySelector(\'[data-testid="stage-button"]\').click(); return true;');
  stagePid = await newWebProcess(before);
  stagePids.push(stagePid);
  const took = await stageBack(since, 'the reopened stage');
  calmFrom = wall();
  report.recoveries.push({ kind, ms: took });
  log(
    `${kind}: the stage showed block ${current + 1} after ${took === null ? 'no recovery' : `${Math.round(took)} ms`}`,
  );
}

/** The colour of one pixel of the stage window as the screen shows it. */
function stagePixel() {
  const file = join(RESULTS, `soak-${LABEL}-stage.png`);
  windowScreenshot(findWindows('Tarvelo — Сцена')[0], file);
  return execFileSync('convert', [file, '-format', '%[pixel:p{40,40}]', 'info:'], { encoding: 'utf8' }).trim();
}

/**
 * The driver ends its session when a page it drives loses its process, so the kills come last and
 * are watched from outside: a new stage process and the stage's picture back as it was.
 */
async function killStage() {
  const picture = stagePixel();
  const before = new Set(webProcesses());
  ourEnds.add(stagePid);
  const since = wall();
  process.kill(stagePid, 'SIGKILL');
  const fresh = await waitFor(() => [...webProcesses()].find((pid) => !before.has(pid)), {
    what: 'a new stage process',
    timeout: RECOVERY_LIMIT_MS,
  }).catch(() => null);
  const channels = (text) => (text.match(/\d+/g) ?? []).map(Number);
  // A fade or a shadow may leave the sampled pixel a shade off the one taken before.
  const same = (text) =>
    channels(text).length === channels(picture).length &&
    channels(text).every((c, i) => Math.abs(c - channels(picture)[i]) <= 6);
  const back =
    fresh === null
      ? null
      : await waitFor(() => same(stagePixel()) && wall(), {
          what: 'the stage picture',
          timeout: RECOVERY_LIMIT_MS,
          interval: 50,
        }).catch(() => null);
  const took = back === null ? null : back - since;
  report.recoveries.push({ kind: 'kill', ms: took });
  log(
    `kill: the stage showed its picture (${picture}) again after ${took === null ? 'no recovery' : `${Math.round(took)} ms`}`,
  );
  if (fresh === null) return false;
  stagePid = fresh;
  stagePids.push(stagePid);
  return true;
}

/**
 * The driver lets go of its session when the program ends the stage's web process: the run joins
 * the program again with a new one.
 */
async function keepSession() {
  if (await host.sessionAlive()) return;
  await host.reattach();
  operator = await host.switchToPage('operator');
  stage = null;
  log('joined the program again with a new driver session');
}

/** The stage page the program ended for the console: the time from its last beat to the current block shown. */
async function hungPageEnded(step) {
  hangsSeen += 1;
  ourEnds.add(stagePid);
  unexplainedEnds.delete(stagePid);
  stage = null;
  await keepSession();
  const back = await stageBack(0, 'the stage after its hung page was ended');
  const readBeats = () => onOperator('return window.__soakOp.beats()');
  const beats = (await rejoining(readBeats)) ?? (await readBeats());
  const lastBeat = back === null ? null : silenceStart(beats, back);
  const took = back === null || lastBeat === null ? null : back - lastBeat;
  // Of that time, what the console took to end the page and what the page took to come back.
  const endedAt = endsSeen.at(-1);
  const endedMs = lastBeat === null || endedAt === undefined ? null : endedAt - lastBeat;
  if (busyPending) {
    const endedBySelf = endedBlocked() > busyPending.blockedBefore;
    report.busy.push({ step, endedBySelf, offeredMs: busyPending.offeredMs, backMs: took });
    log(
      `busy page at step ${busyPending.step}: ${endedBySelf ? 'ENDED BY THE PROGRAM ITSELF' : 'left to the operator'}, ` +
        `offered ${busyPending.offeredMs === null ? 'never' : `${Math.round(busyPending.offeredMs)} ms after the last beat`}`,
    );
    busyPending = null;
  } else {
    report.hangs.push({ step, endedByProgram: true, ms: took, endedMs, made: madeByRun() });
  }
  const fresh = [...webProcesses()].filter((pid) => pid !== operatorPid && !stagePids.includes(pid));
  if (fresh.length) {
    stagePid = Math.max(...fresh);
    stagePids.push(stagePid);
  }
  calmFrom = wall();
  log(
    `hang at step ${step}: the program ended the stage page ${endedMs === null ? '' : `${Math.round(endedMs)} ms after the last beat`}; ` +
      `the current block showed ${took === null ? 'never within the limit' : `${Math.round(took)} ms after it`}`,
  );
}

/** Takes in a stage page ended by the program, or one left hung, before each step. */
async function watchHangs(step) {
  await keepSession();
  if (endedForConsole() > hangsSeen) {
    await hungPageEnded(step);
    return true;
  }
  // A driver busy with the hung page may fail this look; the next step looks again.
  const beats = await rejoining(() => onOperator('return window.__soakOp.beats()')).catch(() => null);
  if (beats === null) return false;
  const quietFrom = Math.max(beats.at(-1) ?? 0, calmFrom);
  if (wall() - quietFrom > SILENT_STACKS_MS) keepSilentStageStacks(stagePid);
  if (busyPending && busyPending.offeredMs === null && (await offerShown())) {
    busyPending.offeredMs = wall() - quietFrom;
    // Taken after the call answers: the driver fails a call during which a page it drives ends.
    await onOperator(`const take = [...document.querySelectorAll('[role="alertdialog"] button')]
      .find((button) => button.textContent.trim() === 'Перезагрузить сцену');
      setTimeout(() => take.click(), 100); return true;`);
    log(`step ${step}: the console offered to reload the busy stage page; taken`);
  }
  if (wall() - quietFrom < (busyPending ? LEFT_BUSY_MS : LEFT_HUNG_MS)) return false;
  report.hangs.push({ step, endedByProgram: false, ms: null, made: madeByRun() });
  log(`hang at step ${step}: the stage has not beaten for ${Math.round((wall() - quietFrom) / 1000)} s; reopening it`);
  keepStacks(stagePid);
  await reopenStage('left hung');
  return true;
}

const offerShown = () =>
  onOperator(`return document.querySelector('[role="alertdialog"]')?.getAttribute('aria-label') ?? null`).then(
    (shown) => shown === RELOAD_OFFER,
    () => false,
  );

/** Stops the stage page's process for good: nothing of it runs, as when the engine's threads wait on each other. */
function freezeStage(step) {
  if (!stage || !stagePid) return;
  // Its stacks would show nothing of a hang.
  silentStacksTaken.add(stagePid);
  freezesPending += 1;
  stage = null;
  process.kill(stagePid, 'SIGSTOP');
  stoppedPids.add(stagePid);
  log(`step ${step}: the stage page's process is stopped`);
}

/** Keeps the stage page's own thread busy for good a moment after the call has answered. */
async function busyStage(step) {
  if (!stage) return;
  silentStacksTaken.add(stagePid);
  busyPending = { step, offeredMs: null, blockedBefore: endedBlocked() };
  await onStage('setTimeout(() => { for (;;); }, 300); return true;');
  await host.switchTo(operator);
  stage = null;
  log(`step ${step}: the stage page is kept busy`);
}

async function mirrorBrowser(on) {
  await onOperator('document.querySelector(\'button[aria-label="Браузер"]\').click(); return true;');
  await waitFor(
    () =>
      onOperator('return !!document.querySelector(\'[data-testid="browser-panel"] input[aria-label="Адрес сайта"]\')'),
    {
      what: 'the browser panel',
    },
  );
  if (on) {
    await onOperator(
      `const field = document.querySelector('input[aria-label="Адрес сайта"]');
       field.value = arguments[0];
       field.dispatchEvent(new Event('input', { bubbles: true }));
       field.form.requestSubmit();
       return true;`,
      browserUrl,
    );
    await sleep(3000);
  }
  await onOperator(
    `const box = document.querySelector('.browser__stage input');
     if (box.checked !== arguments[0]) box.click();
     return true;`,
    on,
  );
  // The mirror follows the operator's page for a while before the operator goes back to the show.
  await sleep(on ? 15000 : 2000);
  await onOperator('document.querySelector(\'button[aria-label="Шоу"]\').click(); return true;');
  await waitFor(() => onOperator('return !!document.querySelector(\'[aria-label="Следующий блок"]\')'), {
    what: 'the show panel',
  });
  log(`browser on the stage: ${on}`);
}

async function keepMusicPlaying() {
  const playing = await onOperator(
    'return document.querySelector(\'[data-testid="player-bar-play"]\')?.title === "Пауза"',
  );
  if (!playing) await onOperator('document.querySelector(\'[data-testid="player-bar-play"]\')?.click(); return true;');
}

/** Times the steps a batch of the stage's changes answered; the last step may wait for the next batch. */
function matchLatencies(pending, changes, options) {
  const matched = matchSteps(pending, changes, options);
  report.stepLatencies.push(...matched.latencies);
  report.missedSteps += matched.missed.length;
  report.missed.push(...matched.missed);
  return matched;
}

async function takeCensus(step) {
  const operatorCensus = await onOperator('return window.__census ? window.__census.take() : null').catch(() => null);
  const stageCensus = await onStage('return window.__census ? window.__census.take() : null');
  await host.switchTo(operator);
  report.census.push({ t: Date.now() - started, step, operator: operatorCensus, stage: stageCensus });
}

/** Makes both pages collect their garbage; their memory just before and after, and what they hold after. */
async function collectGarbage(when) {
  const before = { operator: pssMib(operatorPid), stage: pssMib(stagePid) };
  const collect =
    'const done = arguments[0]; (window.__census ? window.__census.collect() : Promise.resolve(null)).then(done);';
  const operatorCensus = await host.executeAsync(collect).catch(() => null);
  let stageCensus = null;
  if (stage) {
    await host.switchTo(stage);
    stageCensus = await host.executeAsync(collect).catch(() => null);
  }
  await host.switchTo(operator);
  // The collection itself made the pages allocate; their allocator hands what is free back to the
  // system within seconds, not all at once: the lowest reading over that time is what a page holds.
  const after = { operator: Infinity, stage: Infinity };
  for (let waited = 0; waited < COLLECTION_SETTLE_MS; waited += 1000) {
    await sleep(1000);
    after.operator = Math.min(after.operator, pssMib(operatorPid) ?? Infinity);
    after.stage = Math.min(after.stage, pssMib(stagePid) ?? Infinity);
  }
  for (const page of ['operator', 'stage']) if (after[page] === Infinity) after[page] = null;
  const pids = { operator: operatorPid, stage: stagePid };
  report.collections.push({
    when,
    t: Date.now() - started,
    pids,
    before,
    after,
    operator: operatorCensus,
    stage: stageCensus,
  });
  const f = (v) => (v === null ? '—' : v.toFixed(0));
  log(
    `forced collection: operator ${f(before.operator)} → ${f(after.operator)} MiB, stage ${f(before.stage)} → ${f(after.stage)} MiB`,
  );
}

// Read by the clean-up too: a run that stops early must not go on sampling pages that are gone,
// nor keep the script from exiting.
let sampler;
let threadReader;
try {
  programPid = await waitFor(
    () => descendants(host.driver.pid).find((pid) => commandName(pid)?.startsWith('tarvelo')),
    {
      what: 'the program',
    },
  );
  operator = await host.currentHandle();
  await waitFor(consoleReady, { what: 'the console', timeout: 60000 });
  // A first start may still hold the render-path probe's page beside the console's: the console's is the big one.
  operatorPid = [...webProcesses()].sort((a, b) => (pssMib(b) ?? 0) - (pssMib(a) ?? 0))[0];

  const installed = await host.invoke('install_game', { pkgPath: fixturePackage('1.0.0') });
  if (installed.error) throw new Error(`install: ${installed.error}`);
  const folder = mkdtempSync(join(tmpdir(), 'tarvelo-soak-'));
  const tracks = [];
  for (const [i, frequency] of [330, 550].entries()) {
    const file = join(folder, `тон ${frequency}.wav`);
    writeFileSync(file, toneWav({ frequency, seconds: 90, amplitude: 0.3 }));
    const { value, error } = await host.invoke('import_media', { sourcePath: file });
    if (error) throw new Error(`import: ${error}`);
    tracks.push({ id: `soak-${i}`, title: `Тон ${frequency}`, path: value, ext: 'wav', addedAt: i });
  }
  const show = program(installed.value.game_id, chat);
  blocks = show.blocks;
  await host.reloadWithStorage({ 'tarvelo:player-tracks': tracks, 'tarvelo:program': show });
  // The console names the service doubles as its online service, and hands that on to the stage,
  // whose chat wall asks the service for the chat's card.
  await host.execute(
    'window.__beforeServer = true; location.search = "?server=" + encodeURIComponent(arguments[0]); return true;',
    doubles.service.apiBase,
  );
  await waitFor(
    () => host.execute(`return !window.__beforeServer && (() => { ${CONSOLE_READY} })()`).catch(() => false),
    { what: 'the console on the service doubles', timeout: 60000 },
  );
  await host.execute(OPERATOR_SCRIPT);
  await host.execute(CENSUS_SCRIPT);
  await openStage();
  await waitFor(async () => (await statusOfStage()) === 'Сцена на связи', { what: 'the stage', timeout: 60000 });
  await onOperator('document.querySelector(\'[data-testid="primary-action"]\').click(); return true;');
  current = 0;
  await onOperator('document.querySelector(\'button[aria-label="DJ"]\').click(); return true;');
  await waitFor(() => onOperator('return document.querySelectorAll(\'[data-testid="dj-row"]\').length === 2'), {
    what: 'the DJ tracks',
  });
  await onOperator(
    "document.querySelector('[data-testid=\"dj-row\"]').dispatchEvent(new MouseEvent('dblclick', { bubbles: true })); return true;",
  );
  await onOperator('document.querySelector(\'button[aria-label="Шоу"]\').click(); return true;');
  await waitFor(() => onOperator('return !!document.querySelector(\'[aria-label="Следующий блок"]\')'), {
    what: 'the show panel',
  });

  sample();
  sampler = setInterval(sample, SAMPLE_MS);
  threadReader = setInterval(readStageThread, THREAD_READ_MS);
  const events = schedule(STEPS);
  let pending = [];
  let carried = [];
  let excuseNext = false;
  let pushDown = false;
  let collectedWarm = false;
  // Before the stage goes away (closed, or its changes no longer taken) the last step is waited for.
  const flush = async ({ all = false } = {}) => {
    if (all && pending.length) await stageBack(wall(), "the last step's block");
    ({ pending, changes: carried } = matchLatencies(pending, [...carried, ...(await takeStageFigures())], { all }));
  };
  await takeCensus(0);
  calmFrom = wall();
  for (let step = 0; step < STEPS; step += 1) {
    if (await watchHangs(step)) {
      // The steps the hung page never heard of were not the stage's to show.
      pending = pending.map((taken) => ({ ...taken, excused: true }));
      carried = [];
      excuseNext = true;
    }
    const begun = Date.now();
    try {
      const event = events.get(step);
      if (event === 'reopen') {
        await flush({ all: true });
        await reopenStage('reopen');
        excuseNext = true;
      } else if (event === 'mirror-on' || event === 'mirror-off') {
        await flush({ all: true });
        await mirrorBrowser(event === 'mirror-on');
      } else if (event === 'freeze') {
        freezeStage(step);
      } else if (event === 'busy') {
        await busyStage(step);
      } else if (event === 'push-down' && !pushDown) {
        await doubles.stopPush();
        pushDown = true;
      } else if (event === 'push-up' && pushDown) {
        await doubles.restartPush();
        pushDown = false;
      }

      const n = blocks.length;
      let kind = 'next';
      let target = current + 1;
      if (current === n - 1) [kind, target] = ['jump', 0];
      else if (step % 9 === 8 && current > 0) [kind, target] = ['previous', current - 1];
      const preview = (target + 2) % n;
      let failure = null;
      const t0 = await onOperator(
        'return window.__soakOp.step(arguments[0], arguments[1], arguments[2]);',
        kind,
        target,
        preview,
      ).catch((error) => ((failure = error), null));
      if (t0 === null && !(await host.sessionAlive())) continue;
      if (t0 === null) {
        // A step the console did not take: its page was loaded again (it lost the helper and its place
        // in the show), or the driver failed while another window's page ended. Either way the run
        // goes on in the console's window. A page that runs on but never answered has hung: every
        // later call would wait as long again, so the run stops there with the page's stacks.
        if (pssMib(operatorPid) === null) report.crashes.operatorPage += 1;
        else if (failure?.name === 'TimeoutError')
          throw new Error(`the console's page did not answer step ${step}`, { cause: failure });
        else log(`a step was not taken while the console's page ran on (step ${step})`);
        await waitFor(() => onOperator(CONSOLE_READY).catch(() => false), { what: 'the console back', timeout: 60000 });
        await host.execute(OPERATOR_SCRIPT);
        await host.execute(CENSUS_SCRIPT);
        continue;
      }
      current = target;
      pending.push({ t0, sig: blockSignature(blocks[current]), excused: excuseNext });
      excuseNext = false;

      if (step % BATCH === BATCH - 1) {
        await flush();
        for (let k = 0; k < 3; k += 1) {
          const rtt = await host.executeAsync('const done = arguments[0]; window.__soakOp.ping().then(done);');
          if (rtt !== null) report.bare.push(rtt);
        }
        if ((step + 1) % CENSUS_EVERY === 0) await takeCensus(step + 1);
        if (step % (BATCH * 5) === BATCH * 5 - 1) {
          await keepMusicPlaying();
          log(
            `step ${step + 1}/${STEPS}, load ${loadavg()
              .map((l) => l.toFixed(1))
              .join(' ')}`,
          );
        }
      }
      if (!collectedWarm && Date.now() - started >= WARM_COLLECTION_MS) {
        collectedWarm = true;
        await flush({ all: true });
        await collectGarbage('after the warm-up');
      }
    } catch (error) {
      // A call that met the stage's page as the program ended it: the next step joins again.
      if (await host.sessionAlive()) throw error;
      log(`step ${step} broken off: the driver let go of its session`);
    }
    const rest = STEP_MS - (Date.now() - begun);
    if (rest > 0) await sleep(rest);
  }
  await flush({ all: true });
  await takeCensus(STEPS);
  await collectGarbage('at the end');
  for (let k = 0; k < STAGE_KILLS; k += 1) {
    if (k > 0) await sleep(KILL_SPACING_MS);
    if (!(await killStage())) break;
  }
  clearInterval(sampler);
  sample();
} catch (error) {
  report.error = String(error?.stack ?? error);
  log(`the run stopped: ${report.error}`);
  // A driver call that never came back leaves its page as it hung: its threads' stacks tell where.
  if (error?.name === 'TimeoutError' || error?.cause?.name === 'TimeoutError')
    for (const pid of [stagePid, operatorPid, programPid]) keepStacks(pid);
} finally {
  clearInterval(sampler);
  clearInterval(threadReader);
  for (const pid of stoppedPids) {
    try {
      process.kill(pid, 'SIGCONT');
    } catch {
      // Ended by the program, as it should be.
    }
  }
  try {
    process.kill(programPid, 0);
  } catch {
    report.crashes.program = 1;
  }
  const program = descendants(host.driver.pid).filter((pid) => commandName(pid)?.startsWith('tarvelo'));
  await host.stop();
  // With its session gone the driver no longer ends the program it started.
  for (const pid of program) {
    try {
      process.kill(pid, 'SIGTERM');
    } catch {
      // It ended on its own meanwhile; the figures and the log still go out.
    }
  }
  await doubles.close();
  browserPages.close();
}

// ---- the figures -----------------------------------------------------------------------------

// The last ends are judged on the readings taken before them.
for (const end of blockedEnds) {
  if (ranWithin(threadReadings, end.pid, end.at - RAN_BEFORE_END[0], end.at - RAN_BEFORE_END[1]))
    report.busyEndsUnasked += 1;
}
report.endsAsked = endedAsked();
report.crashes.stagePage += unexplainedEnds.size;
for (const pid of unexplainedEnds) log(`the stage page's process ${pid} ended by itself`);

const minutes = (Date.now() - started) / 60000;
const warmUntil = WARMUP_MS;
report.minutes = minutes;
report.warmUpMinutes = warmUntil / 60000;
report.loadAtEnd = loadavg();
// A page started during the run (each stage page) warms up too: its first minute is not judged.
const PAGE_WARM_MS = 60000;
for (const [pid, { role, series }] of samples) {
  report.memory[role] = { pid, ...seriesFigures(series, Math.max(warmUntil, series[0].t + PAGE_WARM_MS)), series };
}
const latency = {
  count: report.stepLatencies.length,
  p50: percentile(report.stepLatencies, 50),
  p99: percentile(report.stepLatencies, 99),
  max: percentile(report.stepLatencies, 100),
};
const bare = { count: report.bare.length, p50: percentile(report.bare, 50), p99: percentile(report.bare, 99) };
const beyondBareP99 = latency.p99 === null || bare.p99 === null ? null : latency.p99 - bare.p99;
const summary = {
  latency,
  bare,
  beyondBareP99,
  beyondWaitsP99: beyondBareP99 === null ? null : beyondBareP99 - STAGE_WAITS_MS,
};
report.summary = summary;

mkdirSync(RESULTS, { recursive: true });
const file = join(RESULTS, `soak-${LABEL}.json`);
writeFileSync(file, JSON.stringify(report, null, 1));
// The program says there which page ended and why, which the figures alone cannot tell.
writeFileSync(join(RESULTS, `soak-${LABEL}.log`), host.output.join(''));

const f = (value, digits = 0) => (value === null || value === undefined ? '—' : Number(value).toFixed(digits));
console.log(`\n== soak "${LABEL}": ${STEPS} steps every ${STEP_MS} ms, ${f(minutes, 1)} min, ${report.cores} cores`);
console.log(
  `load average at start ${report.loadAtStart.map((l) => l.toFixed(1)).join(' ')}, at end ${report.loadAtEnd.map((l) => l.toFixed(1)).join(' ')}`,
);
if (report.error) {
  console.log(`stopped early: ${report.error.split('\n')[0]}`);
  // Its figures are printed all the same; the run is not a whole one.
  process.exitCode = 1;
}
console.log(
  `memory (PSS, MiB; warm-up ${f(report.warmUpMinutes, 1)} min): start → after warm-up → end, peak, growth after warm-up, slope after warm-up`,
);
for (const [role, m] of Object.entries(report.memory).sort()) {
  if (!m || m.minutes < 0.5) continue;
  console.log(
    `  ${role.padEnd(18)} ${f(m.startMib)} → ${f(m.warmMib)} → ${f(m.endMib)}, peak ${f(m.peakMib)}, ` +
      `${m.growthAfterWarm === null ? '—' : `${(m.growthAfterWarm * 100).toFixed(1)} %`}, ${f(m.slopeMibPerMin, 2)} MiB/min over ${f(m.minutes, 1)} min`,
  );
}
console.log(
  `stage frames: ${report.frames}, over 100 ms: ${report.longFrames}, longest ${f(report.longestFrameMs)} ms`,
);
console.log(
  `crashes: stage page ${report.crashes.stagePage}, operator page ${report.crashes.operatorPage}, program ${report.crashes.program}`,
);
console.log(
  `step → stage shows the block: ${latency.count} steps, median ${f(latency.p50, 1)} ms, p99 ${f(latency.p99, 1)} ms, max ${f(latency.max, 1)} ms; ` +
    `shown after the next step was asked for ${report.stepLatencies.filter((ms) => ms > STEP_MS).length}, never shown (overtaken) ${report.missedSteps}`,
);
console.log(
  `bare round trip operator → stage → operator: median ${f(bare.p50, 1)} ms, p99 ${f(bare.p99, 1)} ms; step p99 beyond it ${f(summary.beyondBareP99, 1)} ms, ` +
    `beyond it and the stage's own waits (${STAGE_WAITS_MS} ms) ${f(summary.beyondWaitsP99, 1)} ms`,
);
const censusLine = (c) => {
  if (!c) return '—';
  const counts = (o) =>
    Object.entries(o ?? {})
      .map(([k, v]) => `${k} ${v}`)
      .join(', ');
  return (
    `nodes ${c.nodes}; in the document: ${counts(c.inDocument)}; made: ${counts(c.made)}; not yet collected: ${counts(c.live)}; ` +
    `object URLs ${c.objectUrls}, intervals ${c.intervals}, timeouts ${c.timeouts}, animation frames ${c.animationFrames}, window/document listeners ${c.windowListeners}`
  );
};
for (const page of ['operator', 'stage']) {
  const taken = report.census.filter((c) => c[page]);
  if (taken.length === 0) continue;
  console.log(`census of the ${page} page (counting from its own start or the run's):`);
  for (const c of [taken[1] ?? taken[0], taken.at(-1)]) console.log(`  step ${c.step}: ${censusLine(c[page])}`);
  const last = report.collections.at(-1);
  if (last?.[page]) console.log(`  after a forced collection ${last.when}: ${censusLine(last[page])}`);
}
for (const { when, before, after } of report.collections) {
  console.log(
    `forced collection ${when} (PSS, MiB): operator ${f(before.operator)} → ${f(after.operator)}, stage ${f(before.stage)} → ${f(after.stage)}`,
  );
}
// What a page still holds once collected, after the warm-up against the end: garbage the
// collector had not reached yet is no leak, and a single reading can land either side of a collection.
if (report.collections.length === 2) {
  const [warm, end] = report.collections;
  for (const page of ['operator', 'stage']) {
    const same = warm.pids[page] !== null && warm.pids[page] === end.pids[page];
    if (!same || warm.after[page] === null || end.after[page] === null) continue;
    console.log(
      `held by the ${page} page after a collection: ${f(warm.after[page])} MiB after the warm-up → ${f(end.after[page])} MiB at the end ` +
        `(${((end.after[page] / warm.after[page] - 1) * 100).toFixed(1)} %; aim: at most 5 %)`,
    );
  }
}
{
  const aim = HANG_RECOVERY_AIM_MS;
  const time = (h) =>
    h.ms === null ? 'never' : `${Math.round(h.ms)}${h.endedMs == null ? '' : ` (ended at ${Math.round(h.endedMs)})`}`;
  const times = (hangs) => hangs.map(time).join(', ');
  const line = (what, hangs) => {
    const ended = hangs.filter((h) => h.endedByProgram);
    const within = ended.filter((h) => h.ms !== null && h.ms <= aim).length;
    return (
      `${what}: ${hangs.length}, ended and loaded again by the program itself ${ended.length}, ` +
      `the current block back within ${aim / 1000} s of the last beat ${within}` +
      (ended.length ? ` (ms: ${times(ended)})` : '')
    );
  };
  console.log(
    line(
      "hung stage pages, the engine's own",
      report.hangs.filter((h) => !h.made),
    ),
  );
  console.log(
    line(
      'hung stage pages, made by the run',
      report.hangs.filter((h) => h.made),
    ),
  );
}
console.log(
  `the page kept busy by the run: ${report.busy.length}, ended by the program itself ${report.busy.filter((b) => b.endedBySelf).length}` +
    report.busy
      .map(
        (b) =>
          `; offered ${b.offeredMs === null ? 'never' : `${Math.round(b.offeredMs)} ms`} after the last beat, ` +
          `the block back ${b.backMs === null ? 'never' : `${Math.round(b.backMs)} ms`} after it`,
      )
      .join(''),
);
console.log(
  `ends of the stage page without the operator while its main thread ran: ${report.busyEndsUnasked}; ends the operator asked for: ${report.endsAsked}`,
);
console.log(
  `recoveries (ms): ${report.recoveries.map((r) => `${r.kind} ${r.ms === null ? 'none' : Math.round(r.ms)}`).join(', ')}`,
);
console.log(`figures: ${file}`);
