import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { Host, waitFor } from './support/host.mjs';
import { findWindows, windowScreenshot } from './support/x11.mjs';
import { e2eBinary, fixturePackage } from './support/game-packages.mjs';

const ARTIFACTS = fileURLToPath(new URL('../../test-results/', import.meta.url));
const gameId = 'test.fixture-game';
const title = 'Проверочная игра';

// What the page's fetch of `url` answers: status and, for JSON, the body.
const fetchJson = `
  const [url, done] = arguments;
  fetch(url).then(async (r) => done({ status: r.status, body: r.ok ? await r.json() : null }), (e) => done({ failed: String(e) }));`;

// Opens `url` in a frame as the stage does, sends "init" once it has loaded and answers what the game
// reported (its origin and messages) once its sound has ended, failed or timed out.
const runScreen = `
  const [url, done] = arguments;
  const frame = document.createElement('iframe');
  frame.allow = 'autoplay';
  // Sandboxed as the stage's game host sandboxes every game frame.
  frame.sandbox = 'allow-scripts allow-same-origin allow-forms allow-pointer-lock';
  const reports = [];
  let origin = null;
  const finish = () => { window.removeEventListener('message', listen); frame.remove(); done({ origin, reports }); };
  const listen = (event) => {
    if (event.source !== frame.contentWindow) return;
    origin = event.origin;
    const { type, payload } = event.data;
    reports.push(type === 'stateChanged' ? type + ' ' + payload.state : type === 'error' ? type + ' ' + payload.message : type);
    if (type === 'error' || payload?.state === 'sound-ended') finish();
  };
  window.addEventListener('message', listen);
  frame.addEventListener('load', () => setTimeout(() => frame.contentWindow.postMessage(
    { type: 'init', requestId: 'r1', payload: { config: {}, network: false, volume: 1 } }, '*'), 100), { once: true });
  setTimeout(finish, 10000);
  frame.src = url;
  document.body.appendChild(frame);`;

describe('game packages', () => {
  let host;
  let gameRoot;
  const installed = (version) => ({
    game_id: gameId,
    package_version: version,
    package_path: join(host.dataDir, 'games', gameId, version),
  });

  before(async () => {
    host = await Host.start({ program: e2eBinary });
  });
  after(async () => {
    await host?.stop();
  });

  test('a package file installs and is listed with its title', async () => {
    assert.deepEqual(await host.invoke('install_game', { pkgPath: fixturePackage('1.9.0') }), {
      value: installed('1.9.0'),
    });
    assert.deepEqual(await host.invoke('list_installed_games'), { value: [{ ...installed('1.9.0'), title }] });
    // The game's own origin, with the token of the game in its path.
    gameRoot = (await host.invoke('game_origin', { gameId })).value;
    assert.match(
      gameRoot,
      new RegExp(`^http://127\\.0\\.0\\.1:\\d+/[0-9a-f]+/[0-9a-f]{32}/${gameId.replaceAll('.', '\\.')}$`),
    );
  });

  test('a downloaded package installs, and version 1.10.0 is used after 1.9.0', async () => {
    const dataB64 = readFileSync(fixturePackage('1.10.0')).toString('base64');
    assert.deepEqual(await host.invoke('install_downloaded_package', { dataB64 }), { value: installed('1.10.0') });
    assert.deepEqual(readdirSync(join(host.dataDir, 'tmp')), []);
    assert.deepEqual(await host.invoke('list_installed_games'), { value: [{ ...installed('1.10.0'), title }] });
    for (const base of [gameRoot, `tvpk://localhost/${gameId}`]) {
      const { status, body } = await host.executeAsync(fetchJson, `${base}/manifest.json`);
      assert.deepEqual({ status, version: body?.version }, { status: 200, version: '1.10.0' }, base);
    }
  });

  test('the screen loads in a frame from the game origin, answers "ready" and plays its sound', async () => {
    assert.deepEqual(await host.executeAsync(runScreen, `${gameRoot}/screen/index.html`), {
      origin: new URL(gameRoot).origin,
      reports: ['ready', 'ack', 'stateChanged sound-playing', 'stateChanged sound-ended'],
    });
  });

  test("the stage shows an installed game in its frame, under the game's own address", async () => {
    const show = { id: 'show-game', title: 'Игра', version: 1, blocks: [{ type: 'game', id: 'g1', title, gameId }] };
    const sync = {
      command: 'tarvelo:showLoaded',
      payload: { showId: show.id, title: show.title, show, index: 0, phase: 'active', mediaPaths: {}, overlay: 'none' },
    };
    const operator = await host.currentHandle();
    await host.execute(
      `const bridge = window.__TARVELO_HOST__;
       bridge.listen('tarvelo://stage-command', ({ payload: message }) => {
         if (message.command === 'tarvelo:syncRequest') bridge.emit('tarvelo://stage-command', arguments[0]);
       });`,
      sync,
    );
    assert.deepEqual(await host.invoke('open_stage_window'), { value: null });
    const stage = await waitFor(async () => (await host.handles()).find((handle) => handle !== operator), {
      what: 'the stage',
    });
    await host.switchTo(stage);
    const src = await waitFor(
      () => host.execute("return document.querySelector('.stage-layer.visible iframe')?.src ?? null").catch(() => null),
      { what: 'the game frame' },
    );
    assert.equal(src, `${gameRoot}/screen/index.html`);
    await new Promise((resolve) => setTimeout(resolve, 1500));
    mkdirSync(ARTIFACTS, { recursive: true });
    windowScreenshot(findWindows('Tarvelo — Сцена')[0], join(ARTIFACTS, 'stage-game.png'));
    await host.switchTo(operator);
    assert.deepEqual(await host.invoke('close_stage_window'), { value: null });
  });

  test('an uninstalled game leaves the list, the games folder and its addresses', async () => {
    assert.deepEqual(await host.invoke('uninstall_game', { gameId }), { value: null });
    assert.deepEqual(await host.invoke('list_installed_games'), { value: [] });
    assert.equal(existsSync(join(host.dataDir, 'games', gameId)), false);
    // Its origin closed with it.
    assert.deepEqual(await host.invoke('game_origin', { gameId }), { error: 'Игра не установлена' });
    assert.match((await host.executeAsync(fetchJson, `${gameRoot}/screen/index.html`)).failed ?? '', /TypeError/);
  });
});
