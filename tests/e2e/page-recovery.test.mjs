// A web process that dies takes no part of the show with it: the host loads the page again, the
// stage comes back with the operator's block, the console with its program.
// WebKitWebDriver ends its session as soon as any page it drives loses its process, so what
// happens after a kill is watched from outside: the program's own output, its processes and the
// screen.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { Host, waitFor } from './support/host.mjs';
import { descendants } from './support/processes.mjs';
import { findWindows, windowScreenshot } from './support/x11.mjs';

const ARTIFACTS = fileURLToPath(new URL('../../test-results/', import.meta.url));
const WEB_PROCESS = 'WebKitWebProces';
// A loaded machine takes its time to start a web process and load a page into it.
const RECOVERY_BUDGET = 60000;
// The colour of the demo show's third block, "Финальная заставка".
const FINAL_SPLASH = 'srgb(20,83,45)';

/** The colour of one pixel of a window as the screen shows it. */
function pixel(title, file, x = 40, y = 40) {
  windowScreenshot(findWindows(title)[0], file);
  return execFileSync('convert', [file, '-format', `%[pixel:p{${x},${y}}]`, 'info:'], { encoding: 'utf8' }).trim();
}
const stagePixel = () => pixel('Tarvelo — Сцена', `${ARTIFACTS}/stage-after-crash.png`);

describe('after a kill -9 of a web process the show goes on by itself', () => {
  let host;
  let consoleProcess;
  let stageProcess;
  const webProcesses = () => descendants(host.driver.pid, WEB_PROCESS);
  const said = (text) => host.output.join('').includes(text);

  before(async () => {
    mkdirSync(ARTIFACTS, { recursive: true });
    host = await Host.start();
    await waitFor(() => host.execute('return !!document.querySelector(\'[data-ready="true"]\')'), { what: 'the console' });
    [consoleProcess] = webProcesses();
    await host.execute('document.querySelector(\'[data-testid="stage-button"]\').click(); return true;');
    await waitFor(async () => (await host.execute('return document.querySelector(\'[data-testid="status-stage"]\').textContent.trim()')) === 'Сцена на связи', {
      what: 'the stage',
      timeout: 30000,
    });
    [stageProcess] = webProcesses().filter((pid) => pid !== consoleProcess);
    await host.execute('document.querySelector(\'[data-testid="primary-action"]\').click(); return true;');
    await host.execute(`[...document.querySelectorAll('[data-testid="block-list"] button')][2]
      .dispatchEvent(new MouseEvent('dblclick', { bubbles: true })); return true;`);
    await waitFor(() => stagePixel() === FINAL_SPLASH, { what: 'the third block on the stage' });
  });
  after(async () => {
    // With its session gone the driver no longer ends the program it started.
    const program = host ? descendants(host.driver.pid, 'tarvelo') : [];
    await host?.stop();
    for (const pid of program) process.kill(pid, 'SIGTERM');
  });

  test('the stage page runs again in a new process and shows the operator\'s current block', async () => {
    process.kill(stageProcess, 'SIGKILL');
    await waitFor(() => said('the page of window stage ended (crashed); loading it again'), { what: 'the host reloading the stage' });
    const fresh = await waitFor(() => webProcesses().find((pid) => pid !== consoleProcess && pid !== stageProcess), {
      what: 'the stage page\'s new process',
      timeout: RECOVERY_BUDGET,
    });
    // The new page starts black and shows the block only once the console's sync named it.
    await waitFor(() => stagePixel() === FINAL_SPLASH, { what: 'the block on the reloaded stage', timeout: RECOVERY_BUDGET });
    stageProcess = fresh;
  });

  test('the console runs again in a new process and the stage keeps its block', async () => {
    process.kill(consoleProcess, 'SIGKILL');
    await waitFor(() => said('the page of window operator ended (crashed); loading it again'), { what: 'the host reloading the console' });
    await waitFor(() => webProcesses().some((pid) => pid !== consoleProcess && pid !== stageProcess), {
      what: 'the console\'s new process',
      timeout: RECOVERY_BUDGET,
    });
    windowScreenshot(findWindows('Tarvelo — Оператор')[0], `${ARTIFACTS}/console-after-crash.png`);
    await waitFor(() => stagePixel() === FINAL_SPLASH, { what: 'the block on the stage', timeout: RECOVERY_BUDGET });
    assert.equal(await host.exitStatus({ timeout: 1 }).catch(() => 'running'), 'running');
  });
});
