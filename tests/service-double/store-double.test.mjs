// The store double answers the console's account, catalog, download and changelog calls in the
// shapes the pages read, and its switches give the failures the pages must survive.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startStoreDouble, TEAM_QUIZ_GAME_ID, TEST_OPERATOR } from './store-double.mjs';

const APP = 'tarvelo://localhost';
const PAGE = 'http://127.0.0.1:4173';

describe('the store double', () => {
  let d;
  const pkg = Buffer.alloc(300_000, 9);
  const call = async (method, path, { body, token, origin } = {}) => {
    const headers = {};
    if (body !== undefined) headers['Content-Type'] = 'application/json';
    if (token) headers.Authorization = `Bearer ${token}`;
    if (origin) headers.Origin = origin;
    return fetch(d.apiBase + path, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
  };
  const login = async () =>
    (
      await (
        await call('POST', '/auth/login', {
          body: { ...TEST_OPERATOR, device_uid: 'd', platform: 'linux', host_version: '0.8.6' },
        })
      ).json()
    ).data.token;

  before(async () => {
    d = await startStoreDouble({
      origins: [PAGE],
      packages: { [TEAM_QUIZ_GAME_ID]: pkg },
      releases: [{ version: '0.8.6', notes: ['Первая версия'] }],
    });
  });
  after(async () => {
    await d?.close();
  });

  test('a login gives a token that me, the download and logout accept, and logout takes it back', async () => {
    const token = await login();
    assert.equal(typeof token, 'string');
    assert.deepEqual(d.devices.at(-1), {
      email: TEST_OPERATOR.email,
      device_uid: 'd',
      platform: 'linux',
      host_version: '0.8.6',
    });
    assert.deepEqual((await (await call('GET', '/me', { token })).json()).data, {
      name: TEST_OPERATOR.name,
      email: TEST_OPERATOR.email,
    });
    assert.equal((await call('POST', '/auth/logout', { token })).status, 200);
    assert.equal((await call('GET', '/me', { token })).status, 401);
  });

  for (const [what, path, body, status, message] of [
    [
      'a wrong password',
      '/auth/login',
      { email: TEST_OPERATOR.email, password: 'nope' },
      401,
      'Неверный e-mail или пароль',
    ],
    ['a missing password', '/auth/login', { email: TEST_OPERATOR.email }, 422, 'Поле password обязательно.'],
    [
      'a taken e-mail',
      '/auth/register',
      { name: 'Б', email: TEST_OPERATOR.email, password: 'x' },
      422,
      'Этот e-mail уже зарегистрирован.',
    ],
    [
      'a malformed e-mail',
      '/auth/register',
      { name: 'Б', email: 'nobody', password: 'x' },
      422,
      'Некорректный e-mail.',
    ],
  ]) {
    test(`${what} is refused with ${status} and a message`, async () => {
      const answer = await call('POST', path, { body });
      assert.deepEqual([answer.status, (await answer.json()).message], [status, message]);
    });
  }

  test('the download streams with and without a length, and needs a token', async () => {
    const token = await login();
    const path = `/games/${encodeURIComponent(TEAM_QUIZ_GAME_ID)}/download`;
    assert.equal((await call('GET', path)).status, 401);
    const withLength = await call('GET', path, { token });
    assert.equal(withLength.headers.get('content-length'), String(pkg.length));
    assert.equal(Buffer.from(await withLength.arrayBuffer()).equals(pkg), true);
    d.setDownload({ length: false, chunkBytes: 50_000, delayMs: 5 });
    const without = await call('GET', path, { token });
    assert.equal(without.headers.get('content-length'), null);
    assert.equal((await without.arrayBuffer()).byteLength, pkg.length);
    d.setDownload({ dropAfterBytes: 100_000 });
    await assert.rejects(async () => (await call('GET', path, { token })).arrayBuffer());
    d.setDownload({ length: true, chunkBytes: 65_536, delayMs: 0, dropAfterBytes: null });
  });

  test('CORS admits the app and the test page, never another origin', async () => {
    for (const [origin, allowed] of [
      [APP, APP],
      [PAGE, PAGE],
      ['https://evil.example', null],
    ]) {
      assert.equal(
        (await call('GET', '/catalog', { origin })).headers.get('access-control-allow-origin'),
        allowed,
        origin,
      );
    }
    const preflight = await fetch(`${d.apiBase}/auth/login`, { method: 'OPTIONS', headers: { Origin: PAGE } });
    assert.match(preflight.headers.get('access-control-allow-headers'), /Authorization/);
  });

  test('the catalog, the changelog and the switches for failures', async () => {
    const catalog = (await (await call('GET', '/catalog')).json()).data;
    assert.deepEqual(
      catalog.map((game) => game.version?.version ?? null),
      ['1.0.0', null, '2.0.0'],
    );
    assert.equal((await call('GET', `/catalog/${TEAM_QUIZ_GAME_ID}`)).status, 200);
    assert.equal((await call('GET', '/catalog/none')).status, 404);
    assert.deepEqual((await (await call('GET', '/app/changelog')).json()).releases, [
      { version: '0.8.6', notes: ['Первая версия'] },
    ]);
    d.failPlain('GET', /^\/catalog$/);
    const plain = await call('GET', '/catalog');
    assert.deepEqual(
      [plain.status, plain.headers.get('content-type'), await plain.text()],
      [500, 'text/plain', 'Internal Server Error'],
    );
    d.fail('POST', /^\/auth\/login$/, 0, null, { once: true });
    await assert.rejects(call('POST', '/auth/login', { body: TEST_OPERATOR }));
    assert.ok(d.requests('GET', /\/catalog$/).length >= 2);
  });
});
