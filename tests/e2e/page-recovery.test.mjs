// A web process that dies takes no part of the show with it: the host loads the page again, the
// stage comes back with the operator's block, the console with its program.
// WebKitWebDriver ends its session as soon as any page it drives loses its process, so what
// happens after a kill is watched from outside: the program's own output, its processes and the
// screen.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { Host, waitFor } from './support/host.mjs';
import { RECOVERY_BUDGET, descendants, webProcesses } from './support/processes.mjs';
import { findWindows, windowScreenshot } from './support/x11.mjs';

const ARTIFACTS = fileURLToPath(new URL('../../test-results/', import.meta.url));
// Three splashes: the kills are what is tested here, and a video block would let the stage's player
// take part (WebKit's video sink can deadlock a page's main thread while its player stops, on a
// loaded machine, which is no fault of the recovery).
const PROGRAM = {
  id: 'show-recovery',
  title: 'Три заставки',
  version: 1,
  defaults: { transitionDurationMs: 400 },
  blocks: [
    { type: 'splash', id: 'r1', title: 'Открывающая заставка', color: '#1e3a8a' },
    { type: 'splash', id: 'r2', title: 'Средняя заставка', color: '#7c2d12' },
    { type: 'splash', id: 'r3', title: 'Финальная заставка', color: '#14532d' },
  ],
};
// The colour of the third block.
const FINAL_SPLASH = [20, 83, 45];
// The black screen over the stage.
const BLACK = [0, 0, 0];
// The page's own ground (#0a0c11), where nothing is drawn over it yet.
const PAGE_GROUND = [10, 12, 17];
const CONSOLE = 'Tarvelo — Оператор';
const STAGE = 'Tarvelo — Сцена';

/** The colour of one pixel of a window as the screen shows it, as red, green and blue. */
function pixel(title, file, x = 40, y = 40) {
  windowScreenshot(findWindows(title)[0], file);
  const channel = (c) => `%[fx:int(255*p{${x},${y}}.${c}+0.5)]`;
  const out = execFileSync('convert', [file, '-format', ['r', 'g', 'b'].map(channel).join(','), 'info:'], {
    encoding: 'utf8',
  });
  return out.trim().split(',').map(Number);
}
const stagePixel = (x, y) => pixel(STAGE, `${ARTIFACTS}/stage-after-crash.png`, x, y);
// A page drawn again may land a few shades off on a gradient.
const near = (a, b) => a.every((value, at) => Math.abs(value - b[at]) <= 6);
const stageShows = (colour) => near(stagePixel(), colour);
// Above the emergency splash's words, where its tinted glow is brightest.
const GLOW = [960, 200];

/** A click on the console where the page once measured an element, through the X server: once a
 * page's process was killed there is no driver session left to click with. */
function clickConsole({ x, y }) {
  const [window] = findWindows(CONSOLE);
  execFileSync('xdotool', ['windowraise', window, 'mousemove', '--window', window, String(x), String(y), 'click', '1']);
  // The windows may overlap on a test screen: the stage goes back on top, where its pixels are read.
  execFileSync('xdotool', ['windowraise', findWindows(STAGE)[0]]);
}

/** The pointer over a place of the console, without a click. */
function pointConsoleAt({ x, y }) {
  execFileSync('xdotool', ['mousemove', '--window', findWindows(CONSOLE)[0], String(x), String(y)]);
}

/**
 * Pictures of the whole console window and of a rectangle in it, from one screenshot, kept under
 * `name`: files of the test's results.
 */
function consoleLooks({ x, y, width, height }, name) {
  const whole = `${ARTIFACTS}/console-${name}.png`;
  const part = `${ARTIFACTS}/console-${name}-part.png`;
  const [window] = findWindows(CONSOLE);
  execFileSync('xdotool', ['windowraise', window]);
  windowScreenshot(window, whole);
  execFileSync('xdotool', ['windowraise', findWindows(STAGE)[0]]);
  execFileSync('convert', [whole, '-crop', `${width}x${height}+${x}+${y}`, '+repage', part]);
  return { whole, part };
}

/**
 * Whether two pictures show the same. Painted on the processor, a page loaded afresh may land a few
 * pixels of a rounded edge a shade off from its last load (up to a few dozen seen, a few of them just
 * over 5 % off); the pointer over a button changes thousands by more, a word of text hundreds.
 */
const STRAY_PIXELS = 40;
function sameLook(a, b) {
  const { stderr } = spawnSync('compare', ['-metric', 'AE', '-fuzz', '5%', a, b, 'null:'], { encoding: 'utf8' });
  return Number(stderr.trim()) <= STRAY_PIXELS;
}

/** The look of a rectangle of the console once two pictures in a row agree, kept under `name`. */
async function steadyLook(rect, name, what, differsFrom = null) {
  return waitFor(
    () => {
      const look = consoleLooks(rect, name);
      const again = consoleLooks(rect, `${name}-again`);
      const steady = sameLook(look.whole, again.whole);
      return steady && (differsFrom === null || !sameLook(look.whole, differsFrom)) ? look : null;
    },
    { what },
  );
}

describe('after a kill -9 of a web process the show goes on by itself', () => {
  let host;
  let consoleProcess;
  let stageProcess;
  const times = (text) => host.output.join('').split(text).length - 1;
  // Where the console's controls sit, measured while a driver session still reads the page.
  let at;

  /** Kills the web process of a window's page and answers the new one that runs the page again. */
  async function killPage(window, pid) {
    const ended = `the page of window ${window} ended (crashed); loading it again`;
    const before = times(ended);
    process.kill(pid, 'SIGKILL');
    await waitFor(() => times(ended) > before, { what: `the host reloading the ${window} page` });
    return waitFor(
      () => webProcesses(host.driver.pid).find((other) => other !== consoleProcess && other !== stageProcess),
      {
        what: `the ${window} page's new process`,
        timeout: RECOVERY_BUDGET,
      },
    );
  }
  const killStage = async () => {
    stageProcess = await killPage('stage', stageProcess);
  };
  const killConsole = async () => {
    consoleProcess = await killPage('operator', consoleProcess);
  };

  /**
   * Waits until the stage's page loaded again after a kill shows `colour` at `point`. A stage that
   * never does is kept as a picture, with the colour it showed instead and the program's last words.
   */
  async function reloadedStageShows(colour, what, point = [40, 40]) {
    let seen;
    try {
      await waitFor(() => near((seen = stagePixel(...point)), colour), { what, timeout: RECOVERY_BUDGET });
    } catch (error) {
      const picture = `${ARTIFACTS}/stage-after-crash.png`;
      if (existsSync(picture)) copyFileSync(picture, `${ARTIFACTS}/stage-not-recovered.png`);
      assert.fail(
        `${error.message}: the stage last showed ${seen ?? 'nothing'} at ${point} where ${colour} was awaited ` +
          `(its picture: test-results/stage-not-recovered.png); the program's last output:\n${host.lastOutput()}`,
      );
    }
  }

  /**
   * Kills the console's page and waits until the new console's show controls look as the killed
   * one's did: until the stage has said what it shows, the new console holds them, which looks otherwise.
   * Its pictures are kept under `name`, so a failed wait leaves what it compared.
   */
  async function killConsoleKeepingControls(what, name) {
    const [x, y, width, height] = at.sidebar.box;
    const rect = { x, y, width, height };
    // The show's controls as the console shows them, the pointer elsewhere.
    pointConsoleAt(at.badge);
    const shown = await steadyLook(rect, `${name}-at-rest`, 'the console at rest');
    // The window may show the killed page's last picture while the new page starts: the pointer
    // resting on a button marks that picture, as the new page draws the button without it.
    pointConsoleAt(at.primary);
    await steadyLook(rect, `${name}-pointed`, 'the button under the pointer', shown.whole);
    await killConsole();
    pointConsoleAt(at.badge);
    await waitFor(() => sameLook(consoleLooks(rect, `${name}-new`).part, shown.part), {
      what,
      timeout: RECOVERY_BUDGET,
    });
  }

  before(async () => {
    mkdirSync(ARTIFACTS, { recursive: true });
    host = await Host.start();
    await waitFor(() => host.consoleReady(), { what: 'the console' });
    await host.reloadWithStorage({ 'tarvelo:program': PROGRAM });
    [consoleProcess] = webProcesses(host.driver.pid);
    await host.execute('document.querySelector(\'[data-testid="stage-button"]\').click(); return true;');
    await waitFor(
      async () =>
        (await host.execute('return document.querySelector(\'[data-testid="status-stage"]\').textContent.trim()')) ===
        'Сцена на связи',
      {
        what: 'the stage',
        timeout: 30000,
      },
    );
    [stageProcess] = webProcesses(host.driver.pid).filter((pid) => pid !== consoleProcess);
    await host.execute('document.querySelector(\'[data-testid="primary-action"]\').click(); return true;');
    await host.execute(`[...document.querySelectorAll('[data-testid="block-list"] button')][2]
      .dispatchEvent(new MouseEvent('dblclick', { bubbles: true })); return true;`);
    await waitFor(() => stageShows(FINAL_SPLASH), { what: 'the third block on the stage' });
    at = await host.execute(`const box = (id) => {
        const r = document.querySelector('[data-testid="' + id + '"]').getBoundingClientRect();
        return { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2), box: [r.x, r.y, r.width, r.height].map(Math.round) };
      };
      return {
        black: box('black-screen'), emergency: box('toggle-emergency'), primary: box('primary-action'), badge: box('phase-badge'),
        back: box('step-back'), next: box('step-next'), sidebar: box('sidebar-show'),
      };`);
  });
  after(async () => {
    // With its session gone the driver no longer ends the program it started.
    const program = host ? descendants(host.driver.pid, 'tarvelo') : [];
    await host?.stop();
    for (const pid of program) process.kill(pid, 'SIGTERM');
  });

  test("the stage page runs again in a new process and shows the operator's current block", async () => {
    await killStage();
    // The new page starts black and shows the block only once the console's sync named it.
    await reloadedStageShows(FINAL_SPLASH, 'the block on the reloaded stage');
  });

  test("a stage killed under the emergency splash comes back under it, a console killed then learns the block from it, and the console's way back lights the block", async () => {
    clickConsole(at.emergency);
    // Read once it stands still, past any fade. A busy stage showed its bare page there for two
    // readings in a row before the splash came.
    const splash = await waitFor(
      () =>
        [stagePixel(...GLOW)].find(
          (colour) =>
            near(colour, stagePixel(...GLOW)) &&
            ![FINAL_SPLASH, BLACK, PAGE_GROUND].some((other) => near(colour, other)),
        ),
      { what: 'the emergency splash on the stage' },
    );
    await killStage();
    // A new page shows black until its sync arrives: the splash again can only come from the sync.
    await reloadedStageShows(splash, 'the splash on the reloaded stage', GLOW);
    // The reloaded page has its step only from that sync: a console that learned none from its beat
    // would show no block in its controls, and its way back would leave the splash up.
    await killConsoleKeepingControls('the new console under the splash on the third block', 'under-splash');
    clickConsole(at.primary);
    await waitFor(() => stageShows(FINAL_SPLASH), { what: 'the block after the splash' });
  });

  test("a stage killed under the black screen comes back black, and the console's way back lights the block", async () => {
    clickConsole(at.black);
    await waitFor(() => stageShows(BLACK), { what: 'the black screen on the stage' });
    await killStage();
    await reloadedStageShows(BLACK, 'the reloaded stage black');
    clickConsole(at.primary);
    await waitFor(() => stageShows(FINAL_SPLASH), {
      what: 'the block after the black screen',
      timeout: RECOVERY_BUDGET,
    });
  });

  test('the console runs again in a new process, the stage keeps its block, and the console goes on from it', async () => {
    await killConsoleKeepingControls('the new console live on the third block', 'live');
    windowScreenshot(findWindows(CONSOLE)[0], `${ARTIFACTS}/console-after-crash.png`);
    assert.ok(stageShows(FINAL_SPLASH));
    assert.equal(await host.exitStatus({ timeout: 1 }).catch(() => 'running'), 'running');
    // A console that did not know the show runs would only preview: the stage would keep its block.
    clickConsole(at.back);
    await waitFor(() => !stageShows(FINAL_SPLASH), { what: 'the second block on the stage', timeout: RECOVERY_BUDGET });
    clickConsole(at.next);
    await waitFor(() => stageShows(FINAL_SPLASH), { what: 'the third block again', timeout: RECOVERY_BUDGET });
  });

  test('a console killed while the stage is black comes back showing it so, and its way back lights the block', async () => {
    const [x, y, width, height] = at.badge.box;
    const rect = { x, y, width, height };
    clickConsole(at.black);
    // The console covers its own runtime before it tells the stage: its badge is dark by now.
    await waitFor(() => stageShows(BLACK), { what: 'the black screen on the stage' });
    // A live badge pulses; the dark one stands still.
    const dark = await steadyLook(rect, 'dark', "the console's badge for the black screen");
    // The window may show the killed page's last picture again while the new page starts, dark badge
    // and all: the pointer resting on the way-back button marks that picture, as the new page draws
    // the button without it.
    pointConsoleAt(at.primary);
    const killed = await steadyLook(rect, 'dark-pointed', 'the way-back button under the pointer', dark.whole);
    await killConsole();
    pointConsoleAt(at.badge);
    // The new console starts with a badge of its own and takes the black screen from the stage's beat.
    await waitFor(
      () => {
        const look = consoleLooks(rect, 'now');
        return !sameLook(look.whole, killed.whole) && sameLook(look.part, dark.part);
      },
      { what: 'the console showing the black screen', timeout: RECOVERY_BUDGET },
    );
    assert.ok(stageShows(BLACK));
    clickConsole(at.primary);
    await waitFor(() => stageShows(FINAL_SPLASH), {
      what: 'the block after the black screen',
      timeout: RECOVERY_BUDGET,
    });
  });
});
