// The operator and stage windows stay on the app's own pages: a game cannot take the stage's page,
// a foreign address asked of either window is refused, and what the pages do themselves (a reload,
// a download of their own data) still works.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { Host, waitFor } from './support/host.mjs';
import { e2eBinary, gamePackage } from './support/game-packages.mjs';
import { showLoaded } from './support/show-sync.mjs';
import { findWindows, windowScreenshot } from './support/x11.mjs';

const hostileId = 'test.hostile-game';
const OPERATOR_PAGE = 'tarvelo://localhost/index.html';
const STAGE_PAGE = 'tarvelo://localhost/index.html?stage=1';
const ARTIFACTS = fileURLToPath(new URL('../../test-results/', import.meta.url));

/** A web site on loopback that records every request it gets. */
async function startSite() {
  const requests = [];
  const server = createServer((request, response) => {
    requests.push(request.url);
    response.writeHead(200, { 'content-type': 'text/html' });
    response.end('<p>foreign</p>');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, requests, origin: `http://127.0.0.1:${server.address().port}` };
}

/** A program of one block: the hostile game, told to take the stage to `target`. */
const programWithHostileGame = (target) => {
  const show = {
    id: 'show-hostile',
    title: 'Враждебная игра',
    version: 1,
    blocks: [{ type: 'game', id: 'g1', title: 'Игра', gameId: hostileId, config: { target } }],
  };
  return showLoaded(show, 0, show);
};

describe('the app windows stay on the app pages', () => {
  let host;
  let site;
  let home;
  let operator;
  let stage;

  const bridgeAnswers = async () => (await host.invoke('is_stage_open')).value === true;

  /** The text the game's page shows, read inside its frame on the stage. */
  async function gameStatus() {
    await host.switchTo(stage);
    await host.switchToFrame(await host.element('.stage-layer.visible iframe.game-frame'));
    try {
      return await host.execute("return document.getElementById('status').textContent");
    } finally {
      await host.switchToParentFrame();
    }
  }

  before(async () => {
    site = await startSite();
    home = mkdtempSync(join(tmpdir(), 'tarvelo-e2e-'));
    // Downloads land in a folder of this run, never the user's.
    mkdirSync(join(home, 'config'), { recursive: true });
    mkdirSync(join(home, 'downloads'));
    writeFileSync(join(home, 'config', 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${join(home, 'downloads')}"\n`);
    host = await Host.start({ program: e2eBinary, home });
    operator = await host.currentHandle();
    assert.equal(
      (await host.invoke('install_game', { pkgPath: gamePackage('hostile-game', '1.0.0') })).error,
      undefined,
    );
    // The test speaks for the operator: it answers the stage's sync request with the hostile game.
    await host.execute(
      `const [sync] = arguments;
       const bridge = window.__TARVELO_HOST__;
       bridge.listen('tarvelo://stage-command', ({ payload: message }) => {
         if (message.command === 'tarvelo:syncRequest') bridge.emit('tarvelo://stage-command', sync);
       });`,
      programWithHostileGame(`${site.origin}/taken`),
    );
    assert.deepEqual(await host.invoke('open_stage_window'), { value: null });
    stage = await waitFor(async () => (await host.switchToPage('stage')) ?? (await host.switchTo(operator), null), {
      what: 'the stage page',
    });
    // A refused navigation never finishes loading; the driver need not wait for it long.
    await host.setTimeouts({ pageLoad: 3000 });
  });
  after(async () => {
    await host?.stop();
    site?.server.close();
  });

  test('a game that turns on the stage after a click stays in its frame', async () => {
    await waitFor(
      () =>
        gameStatus().then(
          (text) => text === 'Готово',
          () => false,
        ),
      { what: 'the game to be ready' },
    );
    await host.click(await host.element('.stage-layer.visible iframe.game-frame'));
    // Until the game has written what each attempt gave, or the stage has left its page.
    const outcome = await waitFor(
      async () =>
        (await host.url()) !== STAGE_PAGE
          ? 'left'
          : gameStatus().then(
              (text) => (text.includes('alert') ? text : null),
              () => null,
            ),
      { what: 'the game to make its attempts' },
    );
    assert.match(outcome, /^top: .*; open: .*; alert: /);
    await sleep(500);
    assert.equal(await host.url(), STAGE_PAGE);
    assert.equal(await bridgeAnswers(), true);
    mkdirSync(ARTIFACTS, { recursive: true });
    windowScreenshot(findWindows('Tarvelo — Сцена')[0], join(ARTIFACTS, 'stage-hostile-game.png'));
    assert.equal((await host.handles()).length, 2, 'no window was opened');
    assert.deepEqual(site.requests, []);
  });

  test('a foreign address asked of either window is refused and the window keeps its page', async () => {
    await host.switchTo(operator);
    const gameRoot = (await host.invoke('game_origin', { gameId: hostileId })).value;
    for (const [handle, page] of [
      [operator, OPERATOR_PAGE],
      [stage, STAGE_PAGE],
    ]) {
      for (const address of [`${site.origin}/asked`, `${gameRoot}/screen/index.html`, 'about:blank']) {
        await host.switchTo(handle);
        await host.navigate(address).catch(() => {});
        await sleep(300);
        assert.equal(await host.url(), page, address);
        assert.equal(await bridgeAnswers(), true, address);
      }
    }
    assert.deepEqual(site.requests, []);
  });

  test("each window's own reload still works and its new page is heard", async () => {
    for (const [handle, kind, page] of [
      [stage, 'stage', STAGE_PAGE],
      [operator, 'operator', OPERATOR_PAGE],
    ]) {
      await host.switchTo(handle);
      await host.execute('window.__beforeReload = true; return true;');
      await host.refresh();
      await host.waitForPage(kind);
      assert.equal(await host.execute('return window.__beforeReload ?? null'), null, kind);
      assert.equal(await host.url(), page);
      assert.equal(await bridgeAnswers(), true, kind);
    }
  });

  test("a download of the operator page's own data still reaches the downloads folder", async () => {
    await host.switchTo(operator);
    await host.execute(
      `const link = document.createElement('a');
       link.download = 'probe.txt';
       link.href = URL.createObjectURL(new Blob(['проба']));
       document.body.append(link);
       link.click();
       link.remove();
       return true;`,
    );
    const saved = join(home, 'downloads', 'probe.txt');
    await waitFor(() => existsSync(saved) && readFileSync(saved, 'utf8') === 'проба', { what: 'the downloaded file' });
    assert.equal(await host.url(), OPERATOR_PAGE);
  });
});
