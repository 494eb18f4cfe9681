// The stage plays the program at the mixer's level however its page started: opened, closed and
// opened again, or loaded again after its web process died; and the browser mirror, which silences
// the program, outlives only the page's reload.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, describe, test } from 'node:test';
import { sendCloseRequest } from './support/close-request.mjs';
import { Host, waitFor } from './support/host.mjs';
import { RECOVERY_BUDGET, webProcesses } from './support/processes.mjs';
import { findWindows } from './support/x11.mjs';

const STAGE_TITLE = 'Tarvelo — Сцена';
// One looping video: whenever a stage page starts, it plays at once and goes on playing.
const PROGRAM = {
  id: 'show-volume',
  title: 'Видео',
  version: 1,
  blocks: [{ type: 'video', id: 'v1', title: 'Вступительное видео', mediaId: 'vid-intro', loop: true }],
};
// "Программа" at 31 %, "Мастер" at 50 %.
const MIX = {
  channels: { program: { volume: 0.31 }, music: { volume: 0.8 }, browser: { volume: 1 } },
  master: { volume: 0.5 },
};
const GAIN = 0.31 * 0.5;

function serve() {
  const server = createServer((_request, response) => {
    response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    response.end('<!doctype html><title>mirror</title><p>mirror</p>');
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

describe("the stage's program volume", () => {
  let host;
  let site;
  let operator;
  // The web process of the stage page that runs now.
  let stagePage;

  const said = (line) => host.output.join('').split(line).length - 1;

  const click = (css) => host.execute('document.querySelector(arguments[0]).click(); return true;', css);
  const text = (css) => host.execute('return document.querySelector(arguments[0])?.textContent.trim() ?? null;', css);
  const stageStatusIs = (label) =>
    waitFor(async () => (await text('[data-testid="status-stage"]')) === label, {
      what: `the stage status "${label}"`,
      timeout: RECOVERY_BUDGET,
    });

  /** The stage's playing video as it plays: its volume and whether it is muted. */
  async function stageVideo() {
    const stage = await waitFor(() => host.findStage(), { what: 'the stage page', timeout: RECOVERY_BUDGET });
    const video = await waitFor(
      () =>
        host
          .execute(
            `const v = document.querySelector('.stage-layer.visible video');
             return v && !v.paused && v.currentTime > 0.5 ? { volume: v.volume, muted: v.muted } : null;`,
          )
          .catch(() => null),
      { what: "the stage's video playing", timeout: RECOVERY_BUDGET },
    );
    await host.switchTo(operator);
    return { stage, ...video };
  }

  const near = (a, b) => Math.abs(a - b) < 1e-6;

  /** A stage page that has just started plays at `volume` from the first reading on. */
  async function playsAt(volume) {
    const video = await stageVideo();
    assert.ok(near(video.volume, volume), `the stage's video plays at ${video.volume}, not ${volume}`);
    // Silence is the volume's: a muted element would pass for silent at any volume.
    assert.equal(video.muted, false);
  }

  /** The running stage follows the mixer to `volume`. */
  async function turnsTo(volume) {
    let video;
    await waitFor(async () => near((video = await stageVideo()).volume, volume), {
      what: `the stage's video at ${volume}`,
    }).catch((error) => assert.fail(`${error.message}: it plays at ${video?.volume}`));
    assert.equal(video.muted, false);
  }

  /** Runs what starts a stage page, waits until the stage answers and notes the page's new process. */
  async function stageStarts(start) {
    const running = new Set(webProcesses(host.driver.pid));
    await start();
    await stageStatusIs('Сцена на связи');
    stagePage = await waitFor(() => webProcesses(host.driver.pid).find((pid) => !running.has(pid)), {
      what: "the stage page's process",
    });
  }

  async function reopenStage() {
    sendCloseRequest(findWindows(STAGE_TITLE)[0]);
    await stageStatusIs('Сцена закрыта');
    await stageStarts(() => click('[data-testid="stage-button"]'));
  }

  /** Kills the stage page's web process, which the host loads again; the kill ends the driver's session. */
  async function killStagePage() {
    const ended = 'the page of window stage ended (crashed); loading it again';
    const before = said(ended);
    await stageStarts(async () => {
      process.kill(stagePage, 'SIGKILL');
      await waitFor(() => said(ended) > before, { what: 'the host loading the stage page again' });
      await host.reattach();
      operator = await host.switchToPage('operator');
    });
  }

  const openMixer = async () => {
    if (!(await host.execute('return !!document.querySelector(\'[data-testid="mixer-popup"]\')')))
      await click('[data-testid="player-bar-mixer"]');
  };

  before(async () => {
    site = await serve();
    host = await Host.start();
    await waitFor(() => host.consoleReady(), { what: 'the console' });
    await host.reloadWithStorage({ 'tarvelo:program': PROGRAM, 'tarvelo:mixer': MIX });
    operator = await host.currentHandle();
    await stageStarts(() => click('[data-testid="stage-button"]'));
    await click('[data-testid="primary-action"]');
  });
  after(async () => {
    await host?.stop();
    site?.close();
  });

  test('a stage opened after the mixer was set plays at its gain', async () => {
    await openMixer();
    assert.deepEqual(
      await host.execute(
        `return ['program', 'master'].map((id) =>
           document.querySelector('[data-testid="fader-' + id + '"]').getAttribute('aria-valuenow'));`,
      ),
      ['31', '50'],
    );
    await playsAt(GAIN);
  });

  test('closed and opened again it plays at the gain, and at 0 while the program channel is muted', async () => {
    await reopenStage();
    await playsAt(GAIN);
    await openMixer();
    await click('[data-testid="strip-program"] [title="Выключить канал (mute)"]');
    await turnsTo(0);
    await reopenStage();
    await playsAt(0);
    await openMixer();
    await click('[data-testid="strip-program"] [title="Включить канал"]');
    await turnsTo(GAIN);
  });

  test('a stage page whose web process is killed comes back at the gain', async () => {
    await killStagePage();
    await playsAt(GAIN);
  });

  test('the browser on the stage silences the program, and stays there only through a reload of the stage page', async () => {
    const address = `http://127.0.0.1:${site.address().port}/`;
    await click('[aria-label="Браузер"]');
    await waitFor(() => host.execute('return !!document.querySelector(\'[aria-label="Адрес сайта"]\')'), {
      what: 'the browser panel',
    });
    await host.execute(
      `const field = document.querySelector('[aria-label="Адрес сайта"]');
       field.value = arguments[0];
       field.dispatchEvent(new Event('input'));
       field.form.requestSubmit();
       return true;`,
      address,
    );
    await click('.browser__stage input');
    const stageShows = (url) =>
      waitFor(async () => (await host.invoke('browser_url', { parent: 'stage' })).value === url, {
        what: `the stage's browser view at ${url}`,
        timeout: RECOVERY_BUDGET,
      });
    await stageShows(address);
    await turnsTo(0);

    // The page of the open stage window loads again: the mirror is still on, the program still silent.
    await killStagePage();
    await playsAt(0);
    await stageShows(address);

    // Closed, the stage takes the mirror with it; opened again, it plays the program at the gain.
    await reopenStage();
    await playsAt(GAIN);
    assert.equal((await host.invoke('browser_url', { parent: 'stage' })).value, null);
    assert.match(await text('[data-testid="browser-status"]'), /^Сайт открывается внутри/);
  });
});
