// The console under a flooded chat: a live chat selected in «Чаты» while its guests write 10,000
// messages a second for 30 s, each pushed onto the chat's moderation channel as `MessageCreated`
// with an id of its own. Reports the console's web process memory before the flood, at its end and
// once it has settled, and the time a trivial call into the page takes: its 99th percentile during
// the flood against the same at rest before it (the reference, in the same run). The doubles run on
// a thread of their own. A console whose process passes TARVELO_BENCH_MAX_MIB (4096) ends the flood
// early, on a machine it shares: the report says so.
import { readFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { Worker } from 'node:worker_threads';
import { TEST_TOKEN } from '../tests/service-double/service-double.mjs';
import { waitFor } from '../tests/e2e/support/host.mjs';
import { startAfterFirst } from './support/console.mjs';
import { machineLoad, percentile } from './support/figures.mjs';
import { commandName, pssMib } from './support/memory.mjs';
import { descendants, treeCpuSeconds } from './support/processes.mjs';

const build = process.env.TARVELO_BUILD_DIR ?? 'build';
const binary = process.env.TARVELO_BENCH_BINARY ?? join(build, 'tarvelo_e2e');
const PER_SECOND = Number(process.env.TARVELO_FLOOD_PER_SECOND ?? 10000);
const SECONDS = Number(process.env.TARVELO_FLOOD_SECONDS ?? 30);
const MAX_MIB = Number(process.env.TARVELO_BENCH_MAX_MIB ?? 4096);
const REST_CALLS = 200;
const SETTLE_MS = 15000;
const TITLE = 'Поток';
const WEB_PROCESS = 'WebKitWebProces';

function rssMib(pid) {
  try {
    const kib = Number(/^VmRSS:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1]);
    return Number.isFinite(kib) ? kib / 1024 : null;
  } catch {
    return null;
  }
}
const memory = (pid) => ({ rss: rssMib(pid), pss: pssMib(pid) });
const mib = (value) => (value === null ? 'gone' : `${value.toFixed(0)} MiB`);
const both = ({ rss, pss }) => `RSS ${mib(rss)}, PSS ${mib(pss)}`;
const load = () =>
  `load ${loadavg()
    .map((l) => l.toFixed(2))
    .join(', ')} (uptime's 1, 5, 15 min); ${machineLoad()}`;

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
const { apiBase, chatConfig } = await next('ready');
const push = `${chatConfig.host}:${chatConfig.port}`;
const host = await startAfterFirst({
  program: binary,
  env: {
    TARVELO_SERVICE_ORIGIN: new URL(apiBase).origin,
    TARVELO_TEST_LOOPBACK_ORIGINS: `ws://${push} http://${push}`,
  },
});

/** One trivial call into the page, in ms; a call the page never answers counts as the time it was given. */
async function trivialCall() {
  const start = performance.now();
  await host.execute('return 1').catch(() => null);
  return performance.now() - start;
}

try {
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
  // The console's page is the one web process of the program: no stage is open.
  const pages = descendants(host.driver.pid).filter((pid) => commandName(pid)?.startsWith(WEB_PROCESS));
  const page = pages.sort((a, b) => (pssMib(b) ?? 0) - (pssMib(a) ?? 0))[0];

  const rest = [];
  for (let i = 0; i < REST_CALLS; i += 1) rest.push(await trivialCall());
  const before = memory(page);
  console.log(`binary ${binary}; ${PER_SECOND} messages a second for ${SECONDS} s`);
  console.log(`before the flood: ${both(before)}; ${load()}`);

  const flooded = next('flooded');
  doubles.postMessage({ flood: { perSecond: PER_SECOND, seconds: SECONDS } });
  let done = null;
  void flooded.then((result) => (done = result));
  const during = [];
  let peak = before;
  let capped = false;
  const cpuBefore = treeCpuSeconds(page);
  const floodStart = performance.now();
  while (done === null && !capped) {
    during.push(await trivialCall());
    const now = memory(page);
    if ((now.rss ?? 0) > (peak.rss ?? 0)) peak = now;
    capped = (now.rss ?? 0) > MAX_MIB;
  }
  const floodMs = performance.now() - floodStart;
  const cpu = treeCpuSeconds(page) - cpuBefore;
  const atEnd = memory(page);
  console.log(
    `the console's web process ran ${cpu.toFixed(1)} CPU s over the flood, ${((100 * cpu * 1000) / floodMs).toFixed(0)} % of a core`,
  );
  console.log(`at the flood's end (${(floodMs / 1000).toFixed(1)} s): ${both(atEnd)}; peak ${both(peak)}; ${load()}`);
  if (capped) console.log(`the flood was cut short: the console's process passed ${MAX_MIB} MiB`);
  else console.log(`the doubles wrote ${done.written} messages in ${(done.ms / 1000).toFixed(1)} s`);

  if (!capped) {
    const settleEnd = performance.now() + SETTLE_MS;
    const after = [];
    while (performance.now() < settleEnd) {
      after.push(await trivialCall());
      await sleep(100);
    }
    console.log(
      `${SETTLE_MS / 1000} s later: ${both(memory(page))}; trivial call p99 ${percentile(after, 99).toFixed(1)} ms over ${after.length}`,
    );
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
         };`,
      )
      .catch((error) => ({ error: error.message }));
    console.log(`the page then: ${JSON.stringify(seen)}; the last message written: ${done.lastId}`);
  }

  const restP99 = percentile(rest, 99);
  const floodP99 = percentile(during, 99);
  console.log(`trivial page call at rest (reference): p99 ${restP99.toFixed(1)} ms over ${rest.length} calls`);
  console.log(
    `trivial page call during the flood: p99 ${floodP99.toFixed(1)} ms over ${during.length} calls, ` +
      `${(floodP99 / restP99).toFixed(1)}x the reference (aim: within 100 ms)`,
  );
  console.log(
    `console's web process: ${mib(before.rss)} before, ${mib(atEnd.rss)} at the flood's end, ` +
      `${atEnd.rss === null || before.rss === null ? '?' : (atEnd.rss - before.rss).toFixed(0)} MiB more (aim: within 100 MB); ${load()}`,
  );
} finally {
  await host.stop();
  // A flood cut short is still writing: the thread goes with its doubles.
  await doubles.terminate();
}
