// Runs the real program under WebKitWebDriver and talks plain WebDriver HTTP to it.
// Each host gets its own data, cache and config folders.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import { until as waitFor } from '../../../web/e2e/support/until.mjs';

const launcher = fileURLToPath(new URL('./launch.sh', import.meta.url));

// A loaded two-core machine can take over a minute to start the program; one that never comes up
// must still fail the test, not hold the run.
export const startBudgetMs = 150000;

// The console's page marks itself ready for the operator.
const READY_MARK = '!!document.querySelector(\'[data-ready="true"]\')';
export const CONSOLE_READY = `return ${READY_MARK}`;

export const binary = process.env.TARVELO_BINARY ?? fileURLToPath(new URL('../../../build/tarvelo', import.meta.url));

async function freePort() {
  const server = createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

/** The variables a process was started with, each as `NAME=value`; none once it has ended. */
function environmentOf(pid) {
  try {
    return readFileSync(`/proc/${pid}/environ`, 'latin1').split('\0');
  } catch {
    return [];
  }
}

/** The processes a driver started for `exitFile` (the launcher and the program): they carry it in their environment. */
function launchedFor(exitFile) {
  return readdirSync('/proc')
    .filter((name) => /^\d+$/.test(name))
    .filter((pid) => environmentOf(pid).includes(`TARVELO_EXIT_FILE=${exitFile}`))
    .map(Number);
}

export class Host {
  /**
   * Starts the program and waits for its page. A start that the driver or a loaded machine lets
   * fail is tried once more with fresh folders before the test gives up.
   */
  static async start(options = {}) {
    try {
      return await Host.launch(options);
    } catch (error) {
      process.stderr.write(`the program did not come up (${error.message}); trying once more\n`);
      return Host.launch(options);
    }
  }

  static async launch({ program = binary, env = {}, home, onLaunch = () => {}, page = 'operator' } = {}) {
    const root = home ?? mkdtempSync(join(tmpdir(), 'tarvelo-e2e-'));
    const port = await freePort();
    const exitFile = join(root, 'exit-status');
    rmSync(exitFile, { force: true });
    const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
      env: {
        ...process.env,
        TARVELO_AUTOMATION: '1',
        TARVELO_BINARY: program,
        TARVELO_EXIT_FILE: exitFile,
        XDG_DATA_HOME: join(root, 'data'),
        XDG_CACHE_HOME: join(root, 'cache'),
        XDG_CONFIG_HOME: join(root, 'config'),
        ...env,
      },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    const host = new Host(driver, `http://127.0.0.1:${port}`, root, exitFile);
    try {
      await host.driverUp(driver);
      onLaunch();
      const session = await host.request('POST', '/session', {
        capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: launcher, args: [] } } },
      });
      host.session = session.sessionId;
      if (page) {
        await host.waitForPage(page);
        // A first start measures both render paths in a window of its own over the screen; a test
        // begins once that is over, so the window never stands between it and the pointer or the keys.
        await waitFor(() => host.renderPathKnown(), { what: "the first start's render-path measurement" });
      }
      return host;
    } catch (error) {
      await host.stop();
      // The driver gave up before its session held the program, so ending the driver left the program
      // running: a second start beside it would show two operator windows.
      await host.endLaunched();
      throw error;
    }
  }

  /**
   * A page that loses its web process ends the driver's session, while the program runs on. A
   * second driver, connected to the inspector server the first one gave the program, opens a new
   * session on the same windows; from then on this host speaks through it.
   */
  async reattach() {
    const target = launchedFor(this.exitFile)
      .map((pid) => environmentOf(pid).find((line) => line.startsWith('WEBKIT_INSPECTOR_SERVER=')))
      .find(Boolean)
      ?.slice('WEBKIT_INSPECTOR_SERVER='.length);
    if (!target) throw new Error("the program's inspector server is not known");
    const port = await freePort();
    const driver = spawn('WebKitWebDriver', [`--port=${port}`, `--target=${target}`], {
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    this.attached.push(driver);
    this.base = `http://127.0.0.1:${port}`;
    await this.driverUp(driver);
    this.session = (await this.request('POST', '/session', { capabilities: {} })).sessionId;
  }

  /** Whether the driver still holds a session with the program. */
  async sessionAlive() {
    return this.request('GET', this.s('/window/handles')).then(
      () => true,
      (error) => error.webdriver !== 'invalid session id',
    );
  }

  /** Keeps what the driver at this host's address prints, and waits until it answers. */
  async driverUp(driver) {
    driver.stdout.on('data', (chunk) => this.output.push(chunk.toString()));
    driver.stderr.on('data', (chunk) => this.output.push(chunk.toString()));
    await waitFor(
      () =>
        this.request('GET', '/status').then(
          () => true,
          () => false,
        ),
      { what: 'WebKitWebDriver' },
    );
  }

  /** Whether the console is ready; a page being replaced, which may not answer, is not. */
  consoleReady() {
    return this.execute(CONSOLE_READY).catch(() => false);
  }

  /**
   * Puts records into the page's storage as the console keeps them, loads the page again to read
   * them back, and waits for the reloaded console. The page before the reload is marked: its own
   * ready mark must not pass for the new page's. A program goes to the host's copy on disk too,
   * which a console restores first: the way the console's own syncs take it there.
   */
  async reloadWithStorage(records) {
    if (records['tarvelo:program'] !== undefined) await this.keepProgramOnDisk(records['tarvelo:program']);
    await this.execute(
      `for (const [key, value] of Object.entries(arguments[0])) localStorage.setItem(key, JSON.stringify(value));
       window.__beforeReload = true;
       location.reload();
       return true;`,
      records,
    );
    await waitFor(() => this.execute(`return !window.__beforeReload && ${READY_MARK}`).catch(() => false), {
      what: 'the console loaded again',
    });
  }

  async keepProgramOnDisk(program) {
    const word = await this.executeAsync(
      `const [show, done] = arguments;
       const host = window.__TARVELO_HOST__;
       const stop = host.listen('program-copy', ({ payload }) => {
         stop();
         done(payload);
       });
       const sync = { showId: show.id, title: show.title, show, index: -1, phase: 'idle', mediaPaths: {} };
       host.emit('tarvelo://stage-command', { command: 'tarvelo:showLoaded', payload: sync })
         .catch((error) => done({ error: String(error) }));`,
      program,
    );
    if (word?.error !== null) throw new Error(`the program did not reach the host's copy: ${JSON.stringify(word)}`);
  }

  /** Whether the program has kept what it measured of the render paths in its cache folder. */
  renderPathKnown() {
    try {
      return readdirSync(join(this.root, 'cache'), { recursive: true }).some((name) => name.endsWith('render-path'));
    } catch {
      return false;
    }
  }

  constructor(driver, base, root, exitFile) {
    this.driver = driver;
    this.base = base;
    this.root = root;
    this.exitFile = exitFile;
    this.output = [];
    /** Drivers connected to the running program after the first one lost its session. */
    this.attached = [];
  }

  get dataDir() {
    return join(this.root, 'data', 'app.tarvelo.desktop');
  }

  async request(method, path, body) {
    const response = await fetch(this.base + path, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(startBudgetMs),
    });
    const json = await response.json();
    if (!response.ok) {
      const error = new Error(`${json.value.error}: ${json.value.message}`);
      error.webdriver = json.value.error;
      throw error;
    }
    return json.value;
  }

  s(path) {
    return `/session/${this.session}${path}`;
  }

  /** Runs a function body in the current page; `arguments` are passed as given. */
  execute(script, ...args) {
    return this.request('POST', this.s('/execute/sync'), { script, args });
  }

  /** Runs an async function body: it must call `arguments[arguments.length - 1]` with the result. */
  executeAsync(script, ...args) {
    return this.request('POST', this.s('/execute/async'), { script, args });
  }

  /** Calls a host command from the current page and gives {value} or {error}. */
  invoke(command, args = {}) {
    return this.executeAsync(
      `const [command, args, done] = arguments;
       window.__TARVELO_HOST__.invoke(command, args).then((value) => done({ value }), (error) => done({ error }));`,
      command,
      args,
    );
  }

  async waitForPage(kind = 'operator') {
    await waitFor(
      () =>
        this.execute('return window.__TARVELO__ ? window.__TARVELO__.windowKind : null').then(
          (k) => k === kind,
          () => false,
        ),
      { what: `the ${kind} page` },
    );
  }

  /** Switches to the window that shows the stage page and gives its handle; null while there is none. */
  async findStage() {
    const start = await this.currentHandle();
    for (const handle of await this.handles()) {
      if (handle === start) continue;
      await this.switchTo(handle);
      if ((await this.execute('return window.__TARVELO__?.windowKind ?? null').catch(() => null)) === 'stage')
        return handle;
    }
    await this.switchTo(start);
    return null;
  }

  /** Resolves once the page has drawn two more frames and the compositor had time to show them. */
  async settle(ms = 500) {
    await this.executeAsync(
      'const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));',
    );
    await sleep(ms);
  }

  title() {
    return this.request('GET', this.s('/title'));
  }
  url() {
    return this.request('GET', this.s('/url'));
  }
  rect() {
    return this.request('GET', this.s('/window/rect'));
  }
  handles() {
    return this.request('GET', this.s('/window/handles'));
  }
  currentHandle() {
    return this.request('GET', this.s('/window'));
  }
  switchTo(handle) {
    return this.request('POST', this.s('/window'), { handle });
  }
  closeWindow() {
    return this.request('DELETE', this.s('/window'));
  }
  /** Asks the current window to go to `url`, as a user typing an address would. */
  navigate(url) {
    return this.request('POST', this.s('/url'), { url });
  }
  refresh() {
    return this.request('POST', this.s('/refresh'), {});
  }
  setTimeouts(timeouts) {
    return this.request('POST', this.s('/timeouts'), timeouts);
  }
  /** The first element matching `css` in the current frame, as a WebDriver element reference. */
  element(css) {
    return this.request('POST', this.s('/element'), { using: 'css selector', value: css });
  }
  /** Clicks the middle of an element with the pointer, as a person would. */
  click(element) {
    return this.request('POST', this.s(`/element/${Object.values(element)[0]}/click`), {});
  }
  switchToFrame(element) {
    return this.request('POST', this.s('/frame'), { id: element });
  }
  switchToParentFrame() {
    return this.request('POST', this.s('/frame/parent'), {});
  }

  /** Switches to the window whose page is `kind` ("operator" or "stage") and gives its handle. */
  async switchToPage(kind) {
    for (const handle of await this.handles()) {
      await this.switchTo(handle);
      const shown = await this.execute('return window.__TARVELO__?.windowKind ?? null').catch(() => null);
      if (shown === kind) return handle;
    }
    return null;
  }

  /** The end of what the program and its driver have printed, for a failure's message. */
  lastOutput(chars = 1500) {
    return this.output.join('').slice(-chars);
  }

  /** The program's exit status once it has ended. */
  async exitStatus({ timeout = 60000 } = {}) {
    const read = () => {
      const text = existsSync(this.exitFile) ? readFileSync(this.exitFile, 'utf8').trim() : '';
      return text === '' ? null : { status: Number(text) };
    };
    return (await waitFor(read, { timeout, what: 'the program to exit' })).status;
  }

  /** Ends whatever the driver started for this host and waits until it is gone. */
  async endLaunched() {
    for (const pid of launchedFor(this.exitFile)) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {
        // Already gone.
      }
    }
    await waitFor(() => launchedFor(this.exitFile).length === 0, { what: 'the abandoned program to end' });
  }

  async stop() {
    if (this.session) await this.request('DELETE', this.s('')).catch(() => {});
    // A driver ended by a signal has no exit code, only its signal.
    const ended = (driver) => driver.exitCode !== null || driver.signalCode !== null;
    for (const driver of [...this.attached, this.driver]) {
      driver.kill();
      await new Promise((resolve) => (ended(driver) ? resolve() : driver.once('exit', resolve)));
    }
    // A program whose first session ended is no longer ended by its driver.
    if (this.attached.length > 0) await this.endLaunched();
  }
}

export { waitFor };
