// A flooded chat, as the operator and the audience meet it: a live chat selected in «Чаты» and shown
// on the stage's message wall while its guests write 10,000 messages a second for 120 s, each pushed
// as `MessageCreated` onto the moderation channel and, published at once, as `MessageApprovedPublic`
// onto the public one. Reports the memory of the console's and the stage's web processes, and of the
// network process that hands both their sockets' frames, before the flood, at its end and once it has
// settled (120 s later); how long after the flood's end the stage's wall shows the last message
// written; the newest message the console holds by then; and the time a trivial call into the
// console's page takes: its 99th percentile during the flood against the same at rest before it
// (the reference, in the same run). The doubles run on a thread of their own. A process that passes
// TARVELO_BENCH_MAX_MIB (4096) ends the flood early, on a machine it shares: the report says so.
//
// On a loaded machine: TARVELO_BENCH_CPUS (a taskset list, "4-7") keeps the program on those
// processors, and TARVELO_BENCH_BUSY starts that many endless busy loops on them, ended with the run.
// TARVELO_FLOOD_STAGE=0 leaves the stage closed: the console alone takes the flood.
import { spawn } from 'node:child_process';
import { chmodSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { Worker } from 'node:worker_threads';
import { TEST_TOKEN } from '../tests/service-double/service-double.mjs';
import { waitFor } from '../tests/e2e/support/host.mjs';
import { openStage, startAfterFirst } from './support/console.mjs';
import { machineLoad, percentile } from './support/figures.mjs';
import { commandName, pssMib } from './support/memory.mjs';
import { descendants, treeCpuSeconds } from './support/processes.mjs';

const build = process.env.TARVELO_BUILD_DIR ?? 'build';
const binary = resolve(process.env.TARVELO_BENCH_BINARY ?? join(build, 'tarvelo_e2e'));
const PER_SECOND = Number(process.env.TARVELO_FLOOD_PER_SECOND ?? 10000);
const SECONDS = Number(process.env.TARVELO_FLOOD_SECONDS ?? 120);
const SETTLE_MS = Number(process.env.TARVELO_FLOOD_SETTLE_SECONDS ?? 120) * 1000;
const MAX_MIB = Number(process.env.TARVELO_BENCH_MAX_MIB ?? 4096);
const CPUS = process.env.TARVELO_BENCH_CPUS ?? '';
const BUSY = Number(process.env.TARVELO_BENCH_BUSY ?? 0);
const WITH_STAGE = process.env.TARVELO_FLOOD_STAGE !== '0';
// A wall further behind than this is reported as such rather than waited for.
const WALL_BUDGET_MS = 300000;
const REST_CALLS = 200;
const TITLE = 'Поток';
// The console's width at its start; the stage is put beside it.
const CONSOLE_WIDTH = 1280;
const WEB_PROCESS = 'WebKitWebProces';
const NETWORK_PROCESS = 'WebKitNetworkPr';

function rssMib(pid) {
  try {
    const kib = Number(/^VmRSS:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1]);
    return Number.isFinite(kib) ? kib / 1024 : null;
  } catch {
    return null;
  }
}
const mib = (value) => (value === null ? 'gone' : `${value.toFixed(0)} MiB`);
const both = ({ rss, pss }) => `RSS ${mib(rss)}, PSS ${mib(pss)}`;
const grown = (from, to) =>
  from?.rss == null || to?.rss == null ? '?' : `${to.rss - from.rss >= 0 ? '+' : ''}${(to.rss - from.rss).toFixed(0)}`;
const load = () =>
  `load ${loadavg()
    .map((l) => l.toFixed(2))
    .join(', ')} (uptime's 1, 5, 15 min); ${machineLoad()}`;

// The program alone runs on the processors given, beside the busy loops; the doubles and this
// script stay off them, so the flood is written at its rate whatever the program gets.
const scratch = mkdtempSync(join(tmpdir(), 'tarvelo-flood-'));
let program = binary;
if (CPUS) {
  program = join(scratch, 'pinned-program');
  writeFileSync(program, `#!/bin/sh\nexec taskset -c '${CPUS}' '${binary}' "$@"\n`);
  chmodSync(program, 0o755);
}
const busy = Array.from({ length: BUSY }, () =>
  spawn(CPUS ? 'taskset' : 'sh', [...(CPUS ? ['-c', CPUS, 'sh'] : []), '-c', 'while :; do :; done'], {
    stdio: 'ignore',
  }),
);

const doubles = new Worker(new URL('./support/flood-doubles.mjs', import.meta.url), { workerData: { title: TITLE } });
const next = (key) =>
  new Promise((resolve, reject) => {
    const take = (message) => {
      if (!(key in message)) return;
      doubles.off('message', take);
      resolve(message[key]);
    };
    doubles.on('message', take);
    doubles.once('error', reject);
  });
const ask = (what) => {
  const answer = next(Object.keys(what)[0]);
  doubles.postMessage(what);
  return answer;
};
const { apiBase, chatConfig, chat } = await next('ready');
const push = `${chatConfig.host}:${chatConfig.port}`;
let host = null;

/** One trivial call into the page, in ms; a call the page never answers counts as the time it was given. */
async function trivialCall() {
  const start = performance.now();
  await host.execute('return 1').catch(() => null);
  return performance.now() - start;
}

const processesNamed = (name) => descendants(host.driver.pid).filter((pid) => commandName(pid)?.startsWith(name));
const largest = (pids) => pids.sort((a, b) => (pssMib(b) ?? 0) - (pssMib(a) ?? 0))[0] ?? null;

try {
  host = await startAfterFirst({
    program,
    env: {
      TARVELO_SERVICE_ORIGIN: new URL(apiBase).origin,
      TARVELO_TEST_LOOPBACK_ORIGINS: `ws://${push} http://${push}`,
    },
  });
  await waitFor(() => host.consoleReady(), { what: 'the console' });
  await host.execute(
    `const [token, origin, base] = arguments;
     localStorage.setItem('tarvelo_access_token', token);
     localStorage.setItem('tarvelo_access_token_origin', origin);
     localStorage.setItem('tarvelo.chat.onboarded.v1', '1');
     location.search = '?server=' + encodeURIComponent(base);
     return true;`,
    TEST_TOKEN,
    new URL(apiBase).origin,
    apiBase,
  );
  await waitFor(async () => (await host.url().catch(() => '')).includes('server='), { what: 'the service address' });
  await waitFor(() => host.consoleReady(), { what: 'the console on the service' });
  // The console's page is the one web process of the program until the stage opens.
  const watched = { console: largest(processesNamed(WEB_PROCESS)), network: largest(processesNamed(NETWORK_PROCESS)) };
  const withoutStage = new Set(processesNamed(WEB_PROCESS));
  const operator = await host.currentHandle();
  let stage = null;
  if (WITH_STAGE) {
    // Each page reads the push settings when its chat mounts: the stage is opened and given them first.
    await openStage(host);
    stage = await waitFor(() => host.findStage(), { what: 'the stage window' });
    await host.execute('window.__TARVELO_CHAT_CFG__ = arguments[0]; return true;', chatConfig);
    // As on a console and a projector, neither window covers the other: a page hidden whole draws no
    // frames, and the console's list would wait for one.
    await host.request('POST', host.s('/window/rect'), { x: CONSOLE_WIDTH, y: 0 });
    await host.switchTo(operator);
    await host.request('POST', host.s('/window/rect'), { x: 0, y: 0 });
  }
  await host.execute('window.__TARVELO_CHAT_CFG__ = arguments[0]; return true;', chatConfig);
  const press = (selector, text = null) =>
    waitFor(
      () =>
        host.execute(
          `const [selector, text] = arguments;
           const found = [...document.querySelectorAll(selector)].find((e) => text === null || e.textContent.includes(text));
           if (!found) return false;
           found.click();
           return true;`,
          selector,
          text,
        ),
      { what: `${selector} ${text ?? ''}` },
    );
  await press('[aria-label="Чаты"]');
  await press('[data-testid="chat-list"] button', TITLE);
  await waitFor(
    async () =>
      (await host.execute('return document.querySelector(\'[data-testid="chat-connection"]\')?.textContent ?? ""'))
        .trim()
        .includes('на связи'),
    { what: 'the chat on the push service', timeout: 30000 },
  );
  if (WITH_STAGE) {
    await press('.live__toolbar button', 'На экран');
    await waitFor(async () => (await ask({ subscribers: `public-chat.${chat.publicCode}` })) >= 1, {
      what: 'the stage on the public channel',
      timeout: 60000,
    });
    watched.stage = await waitFor(() => largest(processesNamed(WEB_PROCESS).filter((pid) => !withoutStage.has(pid))), {
      what: "the stage's web process",
    });
  }
  const roles = Object.keys(watched);
  const reading = () =>
    Object.fromEntries(roles.map((role) => [role, { rss: rssMib(watched[role]), pss: pssMib(watched[role]) }]));
  const described = (figures) => roles.map((role) => `${role} ${both(figures[role])}`).join('; ');

  const rest = [];
  for (let i = 0; i < REST_CALLS; i += 1) rest.push(await trivialCall());
  const before = reading();
  console.log(
    `binary ${binary}; ${PER_SECOND} messages a second for ${SECONDS} s${WITH_STAGE ? '' : ', the stage closed'}; ` +
      `program on ${CPUS || 'any processor'} beside ${BUSY} busy loops`,
  );
  console.log(`before the flood: ${described(before)}; ${load()}`);

  const flooded = next('flooded');
  doubles.postMessage({ flood: { perSecond: PER_SECOND, seconds: SECONDS } });
  let done = null;
  void flooded.then((result) => (done = result));
  const during = [];
  const peak = { ...before };
  let capped = false;
  const cpuBefore = treeCpuSeconds(watched.console);
  const floodStart = performance.now();
  while (done === null && !capped) {
    during.push(await trivialCall());
    const now = reading();
    for (const role of roles) {
      if ((now[role].rss ?? 0) > (peak[role].rss ?? 0)) peak[role] = now[role];
      capped ||= (now[role].rss ?? 0) > MAX_MIB;
    }
  }
  const floodEnd = performance.now();
  const cpu = treeCpuSeconds(watched.console) - cpuBefore;
  const atEnd = reading();
  const endLoad = load();
  console.log(
    `the console's web process ran ${cpu.toFixed(1)} CPU s over the flood, ${((100 * cpu * 1000) / (floodEnd - floodStart)).toFixed(0)} % of a core`,
  );
  console.log(`at the flood's end (${((floodEnd - floodStart) / 1000).toFixed(1)} s): ${described(atEnd)}; ${endLoad}`);
  console.log(`the highest over the flood: ${described(peak)}`);
  if (capped) console.log(`the flood was cut short: a process passed ${MAX_MIB} MiB`);
  else console.log(`the doubles wrote ${done.written} messages in ${(done.ms / 1000).toFixed(1)} s`);

  // The settled figures are read on time, however long the wall takes to catch up meanwhile.
  const settling = sleep(Math.max(0, floodEnd + SETTLE_MS - performance.now())).then(() => ({
    figures: reading(),
    load: load(),
  }));
  let wallLagMs = null;
  let settled = null;
  if (!capped) {
    if (stage) {
      await host.switchTo(stage);
      const newestOnWall = () =>
        host
          .execute(
            `const ids = [...document.querySelectorAll('.stage-layer.visible .chat-screen .row[data-message-id]')]
               .map((row) => Number(row.dataset.messageId));
             return ids.length ? Math.max(...ids) : null;`,
          )
          .catch(() => null);
      let wallNewest = null;
      while (performance.now() - floodEnd < WALL_BUDGET_MS) {
        wallNewest = await newestOnWall();
        if (wallNewest !== null && wallNewest >= done.lastId) {
          wallLagMs = performance.now() - floodEnd;
          break;
        }
        await sleep(50);
      }
      console.log(
        wallLagMs === null
          ? `the stage's wall did not show the last message within ${WALL_BUDGET_MS / 1000} s of the flood's end: ` +
              `its newest was ${wallNewest}, the last written ${done.lastId}`
          : `the stage's wall showed the last message ${(wallLagMs / 1000).toFixed(1)} s after the flood's end (aim: within 5 s)`,
      );
      await host.switchTo(operator);
    }
    settled = await settling;
    console.log(`${SETTLE_MS / 1000} s after the flood's end: ${described(settled.figures)}; ${settled.load}`);
    const seen = await host
      .execute(
        `const pinia = document.querySelector('#app').__vue_app__.config.globalProperties.$pinia;
         return {
           nodes: document.getElementsByTagName('*').length,
           cards: document.querySelectorAll('[data-message-id]').length,
           held: pinia._s.get('chat-moderation').messages.length,
           newest: pinia._s.get('chat-moderation').messages[0]?.id ?? null,
           told: pinia._s.get('log').lines.filter((line) => line.body.startsWith('Сообщения приходят быстрее')).length,
           connection: document.querySelector('[data-testid="chat-connection"]')?.textContent.trim(),
           visible: document.visibilityState,
         };`,
      )
      .catch((error) => ({ error: error.message }));
    console.log(`the console then: ${JSON.stringify(seen)}; the last message written: ${done.lastId}`);
  }

  const restP99 = percentile(rest, 99);
  const floodP99 = percentile(during, 99);
  console.log(`trivial page call at rest (reference): p99 ${restP99.toFixed(1)} ms over ${rest.length} calls`);
  console.log(
    `trivial page call during the flood: p99 ${floodP99.toFixed(1)} ms over ${during.length} calls, ` +
      `${(floodP99 / restP99).toFixed(1)}x the reference`,
  );
  const after = settled?.figures;
  console.log(
    `console's web process (RSS): ${mib(before.console.rss)} before, ${mib(atEnd.console.rss)} at the flood's end ` +
      `(${grown(before.console, atEnd.console)} MiB; aim: within +200), ` +
      `${after ? mib(after.console.rss) : '-'} ${SETTLE_MS / 1000} s after ` +
      `(${grown(before.console, after?.console)} MiB; aim: within +100)`,
  );
  const rss = (figure) => (figure?.rss == null ? '-' : figure.rss.toFixed(0));
  console.log(
    `figures (RSS MiB before / at the end / ${SETTLE_MS / 1000} s after): ` +
      roles.map((role) => `${role} ${rss(before[role])} / ${rss(atEnd[role])} / ${rss(after?.[role])}`).join('; ') +
      (stage
        ? `; the wall's lag ${wallLagMs === null ? `over ${WALL_BUDGET_MS / 1000}` : (wallLagMs / 1000).toFixed(1)} s`
        : ''),
  );
} finally {
  await host?.stop();
  // A flood cut short is still writing: the thread goes with its doubles.
  await doubles.terminate();
  for (const loop of busy) loop.kill();
  rmSync(scratch, { recursive: true, force: true });
}
