import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { Host } from './support/host.mjs';
import { e2eBinary, fixturePackage } from './support/game-packages.mjs';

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
  let gameBase;
  const installed = (version) => ({
    game_id: gameId,
    package_version: version,
    package_path: join(host.dataDir, 'games', gameId, version),
  });

  before(async () => {
    host = await Host.start({ program: e2eBinary });
    gameBase = await host.execute('return window.__TARVELO_HOST__.gameBase');
  });
  after(async () => {
    await host?.stop();
  });

  test('a package file installs and is listed with its title', async () => {
    assert.deepEqual(await host.invoke('install_game', { pkgPath: fixturePackage('1.9.0') }), {
      value: installed('1.9.0'),
    });
    assert.deepEqual(await host.invoke('list_installed_games'), { value: [{ ...installed('1.9.0'), title }] });
  });

  test('a downloaded package installs, and version 1.10.0 is used after 1.9.0', async () => {
    const dataB64 = readFileSync(fixturePackage('1.10.0')).toString('base64');
    assert.deepEqual(await host.invoke('install_downloaded_package', { dataB64 }), { value: installed('1.10.0') });
    assert.deepEqual(readdirSync(join(host.dataDir, 'tmp')), []);
    assert.deepEqual(await host.invoke('list_installed_games'), { value: [{ ...installed('1.10.0'), title }] });
    for (const base of [gameBase, 'tvpk://localhost']) {
      const { status, body } = await host.executeAsync(fetchJson, `${base}/${gameId}/manifest.json`);
      assert.deepEqual({ status, version: body?.version }, { status: 200, version: '1.10.0' }, base);
    }
  });

  test('the screen loads in a frame from the game origin, answers "ready" and plays its sound', async () => {
    assert.deepEqual(await host.executeAsync(runScreen, `${gameBase}/${gameId}/screen/index.html`), {
      origin: new URL(gameBase).origin,
      reports: ['ready', 'ack', 'stateChanged sound-playing', 'stateChanged sound-ended'],
    });
  });

  test('an uninstalled game leaves the list, the games folder and its addresses', async () => {
    assert.deepEqual(await host.invoke('uninstall_game', { gameId }), { value: null });
    assert.deepEqual(await host.invoke('list_installed_games'), { value: [] });
    assert.equal(existsSync(join(host.dataDir, 'games', gameId)), false);
    assert.equal((await host.executeAsync(fetchJson, `${gameBase}/${gameId}/screen/index.html`)).status, 404);
  });
});
