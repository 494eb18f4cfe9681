// A stage page that stops answering: one that is blocked is ended by the program itself and loaded
// again on the operator's current block, a few times in a while; one that is only busy is left to
// the operator, who is offered a reload.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { Host, waitFor } from './support/host.mjs';
import { RECOVERY_BUDGET, webProcesses } from './support/processes.mjs';
import { findWindows, windowScreenshot } from './support/x11.mjs';

const ARTIFACTS = fileURLToPath(new URL('../../test-results/', import.meta.url));

const PROGRAM = {
  id: 'show-hang',
  title: 'Три заставки',
  version: 1,
  defaults: { transitionDurationMs: 0 },
  blocks: [
    { type: 'splash', id: 'h1', title: 'Первая заставка', color: '#1e3a8a' },
    { type: 'splash', id: 'h2', title: 'Вторая заставка', color: '#7c2d12' },
    { type: 'splash', id: 'h3', title: 'Третья заставка', color: '#14532d' },
  ],
};
const ENDED_BLOCKED =
  "tarvelo: the stage page's web process was ended at the console's request (its main thread had stopped)";
const ENDED_ASKED = "tarvelo: the stage page's web process was ended at the console's request (asked by the operator)";
const LEFT_SPENT = 'tarvelo: the stage page has stopped again; it was ended too often lately';
const OFFER = 'Сцена не отвечает. Перезагрузить страницу сцены? Программа и текущий блок вернутся на сцену сами.';
// The offer to a busy page comes after 30 s of silence; a loaded machine adds its own delays.
const OFFER_BUDGET = 90000;

let host;
// The console's web processes, and any spare the engine started with them: never the stage's.
let consoleSide;
// The console's window, switched to by its handle: asking a spinning page which page it is never returns.
let operatorHandle;
const operatorDo = (script) => host.execute(script);
const status = () => host.execute('return document.querySelector(\'[data-testid="status-stage"]\').textContent.trim()');
const shownTitle = () =>
  host.execute("return document.querySelector('.stage-layer.visible .stage-heading')?.textContent ?? null");
const offered = () =>
  host.execute(`return document.querySelector('[role="alertdialog"]')?.getAttribute('aria-label') ?? null`);
const count = (line) => host.output.join('').split(line).length - 1;
const step = () => operatorDo('document.querySelector(\'[data-testid="step-next"]\').click(); return true;');

/** Waits for the program to end the stage page, then for the page to show `title` again. */
async function comesBackOn(title, ended, times) {
  await waitFor(() => count(ended) === times, { what: 'the program ending the page', timeout: RECOVERY_BUDGET });
  await waitFor(async () => !(await host.sessionAlive()), { what: 'the driver letting go of the ended page' });
  await host.reattach();
  await waitFor(async () => (await host.switchToPage('stage')) && (await shownTitle()) === title, {
    what: `«${title}» on the stage loaded again`,
    timeout: RECOVERY_BUDGET,
  });
  operatorHandle = await host.switchToPage('operator');
  await waitFor(async () => (await status()) === 'Сцена на связи', { what: 'the stage answering again' });
}

/** Stops every web process that is not the console's: the stage page's, as a lock held for good would. */
function stopStage() {
  const stopped = webProcesses(host.driver.pid).filter((pid) => !consoleSide.includes(pid));
  assert.ok(stopped.length > 0, 'the stage runs in a web process of its own');
  for (const pid of stopped) process.kill(pid, 'SIGSTOP');
  return stopped;
}

before(async () => {
  host = await Host.start();
  await waitFor(() => host.consoleReady(), { what: 'the console' });
  await host.reloadWithStorage({ 'tarvelo:program': PROGRAM });
  consoleSide = webProcesses(host.driver.pid);
  operatorHandle = await host.switchToPage('operator');
  await operatorDo('document.querySelector(\'[data-testid="stage-button"]\').click(); return true;');
  await waitFor(async () => (await status()) === 'Сцена на связи', { what: 'the stage', timeout: 60000 });
  await operatorDo('document.querySelector(\'[data-testid="primary-action"]\').click(); return true;');
});
after(() => host?.stop());

test('a stage page that is busy is never ended by itself: the operator is offered a reload', async () => {
  await host.switchToPage('stage');
  await waitFor(async () => (await shownTitle()) === 'Первая заставка', { what: 'the first block on the stage' });
  // The page's own thread spins for ever a moment after this call has answered.
  await host.execute('setTimeout(() => { for (;;); }, 500); return true;');
  await host.switchTo(operatorHandle);
  await step();
  await waitFor(async () => (await offered()) === OFFER, { what: 'the offer of a reload', timeout: OFFER_BUDGET });
  assert.equal(count("the stage page's web process was ended"), 0, 'the busy page was not ended by itself');
  // Clicked after the call has answered: the driver fails a call during which a page it drives ends.
  await operatorDo(`const take = [...document.querySelectorAll('[role="alertdialog"] button')]
    .find((button) => button.textContent.trim() === 'Перезагрузить сцену');
    setTimeout(() => take.click(), 200); return true;`);
  await comesBackOn('Вторая заставка', ENDED_ASKED, 1);
  assert.equal(count(ENDED_BLOCKED), 0);
});

test('a stage page that blocks at every start is ended by itself twice, then left to the operator', async () => {
  const stopped = [];
  try {
    stopped.push(...stopStage());
    await comesBackOn('Вторая заставка', ENDED_BLOCKED, 1);
    stopped.push(...stopStage());
    await step();
    await comesBackOn('Третья заставка', ENDED_BLOCKED, 2);
    stopped.push(...stopStage());
    await waitFor(async () => (await offered()) === OFFER, { what: 'the offer of a reload', timeout: OFFER_BUDGET });
    // The stage lies over the operator window on this one screen; the picture is of the console.
    const operatorWindow = findWindows('Tarvelo — Оператор')[0];
    execFileSync('xdotool', ['windowraise', operatorWindow]);
    await host.settle();
    mkdirSync(ARTIFACTS, { recursive: true });
    windowScreenshot(operatorWindow, `${ARTIFACTS}/stage-hang-offer.png`);
    await waitFor(() => count(LEFT_SPENT) > 0, { what: "the program's line on the page left" });
    assert.equal(count(ENDED_BLOCKED), 2, 'the third stop was not ended by itself');
    assert.equal(await status(), 'Сцена не отвечает');
  } finally {
    for (const pid of stopped) {
      try {
        process.kill(pid, 'SIGCONT');
      } catch {
        // Ended by the program.
      }
    }
  }
});
