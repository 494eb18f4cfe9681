// Store installs through the host against the online-service double: the host downloads the
// chosen game's package into tmp/ itself and installs only that game; a package of another game,
// a cut connection, a cancel, a server error and a trickle each end with a Russian error, nothing
// left in tmp/ and the games folder as it was.
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startStoreDouble, TEAM_QUIZ_GAME_ID, TEST_OPERATOR } from '../service-double/store-double.mjs';
import { e2eBinary, fixturePackage, teamQuizPackage } from './support/game-packages.mjs';
import { Host, waitFor } from './support/host.mjs';

/** Every file under `folder` with its bytes, so two snapshots compare byte for byte. */
function snapshot(folder) {
  const files = {};
  const walk = (path) => {
    for (const name of readdirSync(path)) {
      const entry = join(path, name);
      if (statSync(entry).isDirectory()) walk(entry);
      else files[entry] = readFileSync(entry).toString('base64');
    }
  };
  if (existsSync(folder)) walk(folder);
  return files;
}

/** The account's token, from a login as the console makes it. */
async function logIn(service) {
  const login = await fetch(`${service.apiBase}/auth/login`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ ...TEST_OPERATOR, device_uid: 'e2e', platform: 'linux', host_version: '0' }),
  });
  return (await login.json()).data.token;
}

const tmpFilesOf = (host) => (existsSync(join(host.dataDir, 'tmp')) ? readdirSync(join(host.dataDir, 'tmp')) : []);

describe('store installs through the host', () => {
  let host;
  let service;
  let token;
  const packages = {};
  const tmpFiles = () => tmpFilesOf(host);
  const games = () => snapshot(join(host.dataDir, 'games'));
  const install = (gameId = TEAM_QUIZ_GAME_ID) =>
    host.invoke('install_from_store', { gameId, apiBase: service.apiBase, token });

  before(async () => {
    service = await startStoreDouble({ packages });
    token = await logIn(service);
    host = await Host.start({ program: e2eBinary, env: { TARVELO_SERVICE_ORIGIN: service.origin } });
  });
  after(async () => {
    await host?.stop();
    await service?.close();
  });

  test('the chosen game installs with the account token; a package of another game is refused and nothing is written', async () => {
    packages[TEAM_QUIZ_GAME_ID] = teamQuizPackage('1.0.0');
    const installed = await install();
    assert.deepEqual(installed.value, {
      game_id: TEAM_QUIZ_GAME_ID,
      package_version: '1.0.0',
      package_path: join(host.dataDir, 'games', TEAM_QUIZ_GAME_ID, '1.0.0'),
    });
    assert.equal(service.requests('GET', /\/download$/).at(-1).authorization, `Bearer ${token}`);

    const before = games();
    packages[TEAM_QUIZ_GAME_ID] = fixturePackage('2.0.0');
    assert.deepEqual(await install(), { error: 'Пакет не соответствует выбранной игре' });
    assert.deepEqual(games(), before);
    assert.deepEqual(tmpFiles(), []);
  });

  test('a size over the limit, a cut connection, a cancel and a server error end with their texts and leave tmp/ empty', async () => {
    packages[TEAM_QUIZ_GAME_ID] = teamQuizPackage('1.0.1');
    const before = games();

    // Refused on the announced length, before the body is read.
    service.setDownload({ announcedBytes: 512 * 1024 * 1024 + 1 });
    assert.deepEqual(await install(), { error: 'Пакет слишком большой' });
    assert.deepEqual(tmpFiles(), []);
    service.setDownload({ announcedBytes: null });

    service.setDownload({ dropAfterBytes: 2000, chunkBytes: 1024 });
    const cut = await install();
    assert.match(cut.error, /^Не удалось скачать пакет: .+/);
    assert.deepEqual(tmpFiles(), []);

    // Slow enough that the cancel comes while the body still arrives.
    service.setDownload({ dropAfterBytes: null, chunkBytes: 256, delayMs: 100 });
    await host.execute(
      `window.__store = window.__TARVELO_HOST__.invoke('install_from_store', arguments[0])
      .then((value) => ({ value }), (error) => ({ error })); return true;`,
      { gameId: TEAM_QUIZ_GAME_ID, apiBase: service.apiBase, token },
    );
    await waitFor(() => tmpFiles().length === 1 && statSync(join(host.dataDir, 'tmp', tmpFiles()[0])).size > 0, {
      what: 'the download under way',
    });
    assert.deepEqual(await host.invoke('cancel_store_install'), { value: true });
    assert.deepEqual(await host.executeAsync('window.__store.then(arguments[0]);'), { error: 'Установка отменена' });
    assert.deepEqual(tmpFiles(), []);

    service.setDownload({ delayMs: 0 });
    service.failPlain('GET', /\/download$/, 500);
    assert.deepEqual(await install(), { error: 'Не удалось скачать пакет: сервер ответил 500' });
    assert.deepEqual(tmpFiles(), []);
    assert.deepEqual(games(), before);
  });
});

test('a trickling store download ends by the floor rate of the update downloads, with nothing left in tmp/', async () => {
  const service = await startStoreDouble({ packages: { [TEAM_QUIZ_GAME_ID]: teamQuizPackage('1.0.0') } });
  let host;
  try {
    service.setDownload({ chunkBytes: 2, delayMs: 1000 });
    host = await Host.start({
      program: e2eBinary,
      env: { TARVELO_SERVICE_ORIGIN: service.origin, TARVELO_TEST_DOWNLOAD_LIMITS: '600000 1000' },
    });
    const answer = await host.invoke('install_from_store', {
      gameId: TEAM_QUIZ_GAME_ID,
      apiBase: service.apiBase,
      token: await logIn(service),
    });
    assert.deepEqual(answer, {
      error: 'Не удалось скачать пакет: сервер передаёт данные слишком медленно (меньше 16384 байт за 1 с)',
    });
    assert.deepEqual(tmpFilesOf(host), []);
    assert.equal(existsSync(join(host.dataDir, 'games', TEAM_QUIZ_GAME_ID)), false);
  } finally {
    await host?.stop();
    await service.close();
  }
});
