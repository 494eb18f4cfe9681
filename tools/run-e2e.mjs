// Runs end-to-end test files a few at a time, each file in a node test process of its own, and
// leaves nothing behind in the system's temporary folder.
//
//   node tools/run-e2e.mjs [--workers N] [--screen WxHxD] [--timeout MS] <folder or files>...
//
// With --screen every worker gets an X server of its own: the tests find the program's windows by
// their titles, which two programs on one display would share. Every file's temporary folders go
// into one scratch folder (TMPDIR), removed when the run ends. A file's output is printed whole once
// it ends, so files running side by side do not interleave their lines.
import { spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync, statSync } from 'node:fs';
import { availableParallelism, tmpdir } from 'node:os';
import { join, relative, resolve } from 'node:path';
import { parseArgs } from 'node:util';

const { values, positionals } = parseArgs({
  allowPositionals: true,
  options: {
    workers: { type: 'string' },
    screen: { type: 'string' },
    timeout: { type: 'string', default: '300000' },
  },
});

// Each file starts a program or a browser of several processes; two cores a worker keep a run on
// a loaded machine from starving the tests that wait on a page.
const defaultWorkers = Math.max(1, Math.min(4, Math.floor(availableParallelism() / 2)));
const workers = Number(values.workers || defaultWorkers);
if (!Number.isInteger(workers) || workers < 1) throw new Error(`--workers must be a whole number above 0`);

function testFiles(path) {
  if (!statSync(path).isDirectory()) return [resolve(path)];
  return readdirSync(path)
    .filter((name) => name.endsWith('.test.mjs'))
    .map((name) => resolve(path, name));
}

// The larger files hold more tests and run longer: they start first, so the last file to end is a
// short one and the workers end close together.
const queue = positionals
  .flatMap(testFiles)
  .map((file) => ({ file, size: statSync(file).size }))
  .sort((a, b) => b.size - a.size)
  .map(({ file }) => file);
if (queue.length === 0) throw new Error('no test files given');

const scratch = mkdtempSync(join(tmpdir(), 'tarvelo-tests-'));
// The X servers and the test processes still running. Each leads a process group of its own, so
// a run stopped halfway also ends the drivers and programs a test process started.
const running = new Set();
function track(child) {
  running.add(child);
  child.once('close', () => running.delete(child));
  return child;
}
async function cleanUp() {
  const ending = [...running].map((child) => new Promise((resolveEnd) => child.once('close', resolveEnd)));
  for (const child of running) {
    try {
      process.kill(-child.pid, 'SIGKILL');
    } catch {
      // The group is gone already.
    }
  }
  await Promise.all(ending);
  rmSync(scratch, { recursive: true, force: true });
}
for (const signal of ['SIGINT', 'SIGTERM']) {
  process.on(signal, () => cleanUp().finally(() => process.exit(1)));
}

/**
 * Starts an X server on a display it picks itself (no race with other servers for a number). By
 * default the server resets itself whenever its last client leaves and refuses the clients that
 * come meanwhile: a program that starts just as another one ended, or that restarts itself after an
 * update, would then find no display. A desktop session's server never resets while it runs.
 */
function startX(screen) {
  const server = track(
    spawn('Xvfb', ['-displayfd', '3', '-screen', '0', screen, '-nolisten', 'tcp', '-noreset'], {
      detached: true,
      stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
    }),
  );
  let errors = '';
  server.stderr.on('data', (chunk) => (errors += chunk));
  return new Promise((resolveDisplay, reject) => {
    let written = '';
    server.stdio[3].on('data', (chunk) => {
      written += chunk;
      if (written.includes('\n')) resolveDisplay({ server, display: `:${written.trim()}` });
    });
    server.once('exit', (code) => reject(new Error(`Xvfb ended (${code}) before it had a display: ${errors}`)));
  });
}

function runFile(file, env) {
  return new Promise((resolveRun) => {
    const started = Date.now();
    const child = track(
      spawn(process.execPath, ['--test', '--test-concurrency=1', `--test-timeout=${values.timeout}`, file], {
        detached: true,
        env,
        stdio: ['ignore', 'pipe', 'pipe'],
      }),
    );
    let output = '';
    child.stdout.on('data', (chunk) => (output += chunk));
    child.stderr.on('data', (chunk) => (output += chunk));
    child.once('close', (code, signal) => {
      resolveRun({ file, output, ok: code === 0, seconds: (Date.now() - started) / 1000, code: code ?? signal });
    });
  });
}

const results = [];
async function worker(index) {
  const env = { ...process.env, TMPDIR: scratch };
  let x = null;
  if (values.screen) {
    x = await startX(values.screen);
    env.DISPLAY = x.display;
  }
  try {
    for (let file = queue.shift(); file; file = queue.shift()) {
      const result = await runFile(file, env);
      results.push(result);
      const verdict = result.ok ? 'passed' : `FAILED (${result.code})`;
      process.stdout.write(`\n=== ${relative(process.cwd(), file)}: ${verdict} in ${result.seconds.toFixed(0)} s`);
      process.stdout.write(` (worker ${index + 1}${x ? `, display ${x.display}` : ''})\n${result.output}`);
    }
  } finally {
    x?.server.kill();
  }
}

const started = Date.now();
// Every worker ends before the scratch folder and the X servers go, even when one of them failed.
const ended = await Promise.allSettled(Array.from({ length: workers }, (_, index) => worker(index)));
await cleanUp();
const broken = ended.find(({ status }) => status === 'rejected');
if (broken) throw broken.reason;

const count = (name) =>
  results.reduce((sum, { output }) => sum + Number(new RegExp(`^# ${name} (\\d+)$`, 'm').exec(output)?.[1] ?? 0), 0);
const failed = results.filter(({ ok }) => !ok);
process.stdout.write(
  `\n=== ${results.length} files on ${workers} workers in ${((Date.now() - started) / 1000).toFixed(0)} s: ` +
    `${count('tests')} tests, ${count('pass')} passed, ${count('fail')} failed, ${count('skipped')} skipped\n`,
);
for (const { file } of failed) process.stdout.write(`failed: ${relative(process.cwd(), file)}\n`);
process.exitCode = failed.length === 0 ? 0 : 1;
