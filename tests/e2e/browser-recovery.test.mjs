// A browser view whose web process dies loads its page again by itself, a bounded number of times
// in a row, and then stands aside until the operator loads a page into it. The browser views run
// in a web context of their own, outside the driver's session, so the session lives through the
// kills and the program is asked directly what its views show.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { Host, waitFor } from './support/host.mjs';
import { RECOVERY_BUDGET, webProcesses } from './support/processes.mjs';
import { findWindows, windowScreenshot } from './support/x11.mjs';

const ARTIFACTS = fileURLToPath(new URL('../../test-results/', import.meta.url));
const RELOADS_IN_A_ROW = 3;
// The background of the page that stands in for a view left alone.
const STAND_IN = 'srgb(22,24,29)';

/** The colour of a pixel inside the operator's browser view, which the tests place at 0,40. */
function viewPixel() {
  const file = `${ARTIFACTS}/browser-view-left.png`;
  windowScreenshot(findWindows('Tarvelo — Оператор')[0], file);
  return execFileSync('convert', [file, '-format', '%[pixel:p{20,400}]', 'info:'], { encoding: 'utf8' }).trim();
}

function serve() {
  const requests = [];
  const server = createServer((request, response) => {
    requests.push(request.url);
    response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    response.end(`<!doctype html><title>page</title><p>${request.url}</p>`);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ server, requests })));
}

describe('a browser view whose web process dies', () => {
  let host;
  let site;
  let origin;
  // The web processes that are no view's under test, which no test kills.
  let appProcesses;
  const loads = (path) => site.requests.filter((url) => url === path).length;
  const said = (text) => host.output.join('').split(text).length - 1;
  const browserProcess = () =>
    waitFor(() => webProcesses(host.driver.pid).find((pid) => !appProcesses.includes(pid)), {
      what: "the browser view's web process",
      timeout: RECOVERY_BUDGET,
    });
  const currentUrl = async () => (await host.invoke('browser_url', { parent: 'operator' })).value;

  /** Kills the view's process once its page was loaded `count` times; answers the pid killed. */
  async function killAfterLoad(path, count) {
    await waitFor(() => loads(path) >= count, { what: `load ${count} of ${path}`, timeout: RECOVERY_BUDGET });
    const pid = await browserProcess();
    process.kill(pid, 'SIGKILL');
    await waitFor(() => !webProcesses(host.driver.pid).includes(pid), { what: 'the killed process gone' });
    return pid;
  }

  before(async () => {
    mkdirSync(ARTIFACTS, { recursive: true });
    site = await serve();
    origin = `http://127.0.0.1:${site.server.address().port}`;
    host = await Host.start();
    appProcesses = webProcesses(host.driver.pid);
  });
  after(async () => {
    await host?.stop();
    site?.server.close();
  });

  test('loads its page again and the operator hears of it', async () => {
    const ended = 'the page of browser view browser-operator ended (crashed); loading it again';
    assert.deepEqual(
      await host.invoke('browser_open', {
        parent: 'operator',
        url: `${origin}/a`,
        x: 0,
        y: 40,
        width: 640,
        height: 400,
      }),
      {
        value: null,
      },
    );
    await killAfterLoad('/a', 1);
    await waitFor(() => said(ended) === 1, { what: 'the host reloading the view' });
    await waitFor(() => loads('/a') === 2, { what: 'the page loaded again', timeout: RECOVERY_BUDGET });
    assert.equal(await currentUrl(), `${origin}/a`);
  });

  test('is left after dying right after every reload, and a page the operator asks for brings it back', async () => {
    const left = 'the page of browser view browser-operator ended (crashed); left, it keeps ending';
    // The first test used one reload of the series; the rest follow within the steady time.
    for (let load = 2; load <= RELOADS_IN_A_ROW; load += 1) {
      await killAfterLoad('/a', load);
      await waitFor(() => loads('/a') === load + 1, { what: `reload ${load}`, timeout: RECOVERY_BUDGET });
    }
    await killAfterLoad('/a', RELOADS_IN_A_ROW + 1);
    await waitFor(() => said(left) === 1, { what: 'the host leaving the view' });
    // The stand-in keeps the address, so the panel's reload tries the page itself again.
    await waitFor(async () => (await currentUrl()) === `${origin}/a`, { what: 'the stand-in under the address' });
    assert.equal(loads('/a'), RELOADS_IN_A_ROW + 1);
    // In place of the dead page's last picture the view says what happened, on its dark page.
    await waitFor(() => viewPixel() === STAND_IN, { what: 'the stand-in in the view', timeout: RECOVERY_BUDGET });
    // The panel's reload tries the page itself again, and a page that comes back gets a fresh series.
    await host.invoke('browser_action', { parent: 'operator', action: 'reload' });
    await killAfterLoad('/a', RELOADS_IN_A_ROW + 2);
    await waitFor(() => loads('/a') === RELOADS_IN_A_ROW + 3, {
      what: 'the reloaded page loaded again',
      timeout: RECOVERY_BUDGET,
    });
    assert.deepEqual(await host.invoke('browser_navigate', { parent: 'operator', url: `${origin}/b` }), {
      value: null,
    });
    await killAfterLoad('/b', 1);
    await waitFor(() => loads('/b') === 2, { what: 'a fresh series for the page asked for', timeout: RECOVERY_BUDGET });
  });

  test('on the stage comes back by itself too', async () => {
    // Neither the stage page's own process nor the operator's view is killed here: the one new
    // process after the stage's view opens is that view's.
    const running = webProcesses(host.driver.pid);
    await host.invoke('open_stage_window');
    appProcesses = await waitFor(() => [webProcesses(host.driver.pid)].find((pids) => pids.length > running.length), {
      what: "the stage page's process",
      timeout: RECOVERY_BUDGET,
    });
    assert.deepEqual(
      await host.invoke('browser_open', { parent: 'stage', url: `${origin}/s`, x: 0, y: 0, width: 1, height: 1 }),
      {
        value: null,
      },
    );
    await killAfterLoad('/s', 1);
    await waitFor(() => said('the page of browser view browser-stage ended (crashed); loading it again') === 1, {
      what: "the host reloading the stage's view",
    });
    await waitFor(() => loads('/s') === 2, { what: "the stage's page loaded again", timeout: RECOVERY_BUDGET });
  });
});
