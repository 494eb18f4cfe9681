// The policy and "nosniff" on every answer of the app scheme, and a policy whose loopback sources
// are the program's own servers: a local service double is reachable from the pages only in the
// test build, and only when its origin is named in that build's environment.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, describe, test } from 'node:test';
import { Host, waitFor } from './support/host.mjs';
import { e2eBinary, fixturePackage } from './support/game-packages.mjs';

/** A service double on loopback that answers the app's pages and counts what it gets. */
async function startDouble() {
  const requests = [];
  const server = createServer((request, response) => {
    requests.push(request.url);
    response.writeHead(200, {
      'content-type': 'application/json',
      'access-control-allow-origin': 'tarvelo://localhost',
    });
    response.end('{"ok":true}');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, requests, origin: `http://127.0.0.1:${server.address().port}` };
}

// What the page gets back from `url`: status and the two headers, or the failure.
const fetchHeaders = `
  const [url, done] = arguments;
  fetch(url).then(
    (r) => done({ status: r.status, policy: r.headers.get('content-security-policy'), sniff: r.headers.get('x-content-type-options') }),
    (e) => done({ failed: e.name }));`;

// Puts `url` in a frame of the current document, sandboxed as `sandbox` (none when null); gives the
// frame's class name once it has loaded when `loaded`, else at once: a refused frame never loads.
const addFrame = `
  const [url, sandbox, loaded, done] = arguments;
  const frame = document.createElement('iframe');
  frame.className = 'framed-' + document.querySelectorAll('iframe').length;
  if (sandbox !== null) frame.sandbox = sandbox;
  if (loaded) frame.addEventListener('load', () => done(frame.className), { once: true });
  frame.src = url;
  document.body.appendChild(frame);
  if (!loaded) done(frame.className);`;

// The stage gives every game frame these rights.
const gameSandbox = 'allow-scripts allow-same-origin allow-forms allow-pointer-lock';

const configured = (policy) => policy.replace(/ 'nonce-[^']+'/, '').split('; script-src')[0];

const directive = (policy, name) =>
  policy
    .split('; ')
    .find((d) => d.startsWith(`${name} `))
    .split(' ')
    .slice(1);

describe('the page policy', () => {
  let double;
  let service;
  const env = () => ({ TARVELO_TEST_LOOPBACK_ORIGINS: double.origin, TARVELO_SERVICE_ORIGIN: service.origin });

  before(async () => {
    double = await startDouble();
    service = await startDouble();
  });
  after(() => {
    double?.server.close();
    service?.server.close();
  });

  describe('in the release build', () => {
    let host;
    before(async () => {
      host = await Host.start({ env: env() });
    });
    after(async () => {
      await host?.stop();
    });

    test('every answer of the app scheme carries the policy and nosniff', async () => {
      const addresses = await host.execute(
        `return [
           location.href,
           document.querySelector('script[type=module][src]').src,
           document.querySelector('link[rel=stylesheet]').href,
           new URL('/favicon.svg', location.href).href,
         ];`,
      );
      const page = await host.executeAsync(fetchHeaders, addresses[0]);
      assert.match(page.policy ?? '', /^default-src 'self'; /);
      for (const address of addresses) {
        const answer = await host.executeAsync(fetchHeaders, address);
        assert.equal(answer.status, 200, address);
        assert.equal(answer.sniff, 'nosniff', address);
        // The page's own answer adds its style nonce and the hash of its inline script.
        assert.equal(configured(answer.policy ?? ''), configured(page.policy), address);
        assert.match(answer.policy, /; script-src 'self' 'sha256-/, address);
      }
    });

    test("the connections' loopback sources are the program's own servers, and the environment is ignored", async () => {
      const { policy } = await host.executeAsync(fetchHeaders, 'tarvelo://localhost/index.html');
      const files = await host.execute('return new URL(window.__TARVELO_HOST__.builtinMediaBase).origin');
      const loopback = directive(policy, 'connect-src').filter((s) =>
        /^(https?|wss?):\/\/(127\.0\.0\.1|localhost)[:/]|\*/.test(s),
      );
      // The file server and the games' own origins, the spares that games yet to come take among them.
      const games = loopback.filter((source) => source !== files);
      assert.equal(games.length, loopback.length - 1, policy);
      assert.ok(games.length >= 8, policy);
      assert.equal(new Set(games).size, games.length, policy);
      for (const origin of games) assert.match(origin, /^http:\/\/127\.0\.0\.1:[1-9][0-9]*$/);
      assert.deepEqual(
        directive(policy, 'frame-src').filter((s) => s.startsWith('http')),
        games,
      );
      assert.ok(!policy.includes(service.origin), policy);
      assert.deepEqual(await host.executeAsync(fetchHeaders, `${double.origin}/probe`), { failed: 'TypeError' });
      assert.deepEqual(double.requests, []);
    });
  });

  describe('in the test build', () => {
    let host;
    before(async () => {
      host = await Host.start({ program: e2eBinary, env: env() });
    });
    after(async () => {
      await host?.stop();
    });

    // Frames `url` in the frame that the path of class names leads to from the current page, and
    // says what came of it: the program refused the frame, or the frame holds the app's page.
    async function frameAppPage(path, url) {
      const said = () => host.output.join('');
      const before = said().length;
      for (const name of path) await host.switchToFrame(await host.element(`iframe.${name}`));
      try {
        const name = await host.executeAsync(addFrame, url, null, false);
        return await waitFor(
          async () => {
            if (said().slice(before).includes(`tarvelo: a frame was refused a page of the app: ${url}\n`)) {
              return 'refused';
            }
            await host.switchToFrame(await host.element(`iframe.${name}`));
            try {
              // The page's markup is there as soon as its answer is, whether or not its scripts ran.
              return (await host.execute("return document.querySelector('script[type=module][src]') !== null"))
                ? 'app page'
                : null;
            } finally {
              await host.switchToParentFrame();
            }
          },
          { what: `the frame of ${url}` },
        );
      } finally {
        for (let up = 0; up < path.length; up++) await host.switchToParentFrame();
      }
    }

    test("admits the doubles' origins named in its environment", async () => {
      const { policy } = await host.executeAsync(fetchHeaders, 'tarvelo://localhost/index.html');
      assert.ok(directive(policy, 'connect-src').includes(double.origin), policy);
      assert.ok(directive(policy, 'connect-src').includes(service.origin), policy);
      assert.ok(directive(policy, 'img-src').includes(service.origin), policy);
      for (const origin of [double.origin, service.origin]) {
        assert.equal((await host.executeAsync(fetchHeaders, `${origin}/probe`)).status, 200, origin);
      }
      // The service also hears the console's own update check, once its first few seconds have passed.
      assert.deepEqual(
        [double.requests, service.requests.filter((path) => path !== '/downloads/latest.json')],
        [['/probe'], ['/probe']],
      );
    });

    test("a game's frame on the stage cannot load the app's pages, nor can any other frame", async () => {
      assert.equal((await host.invoke('install_game', { pkgPath: fixturePackage('1.0.0') })).error, undefined);
      const game = (await host.invoke('game_origin', { gameId: 'test.fixture-game' })).value;
      const operator = await host.currentHandle();
      assert.deepEqual(await host.invoke('open_stage_window'), { value: null });
      await waitFor(() => host.findStage(), { what: 'the stage' });
      await host.waitForPage('stage');
      try {
        const gameFrame = await host.executeAsync(addFrame, `${game}/screen/index.html`, gameSandbox, true);
        // The game's own page, not a refused load's empty document.
        await host.switchToFrame(await host.element(`iframe.${gameFrame}`));
        assert.equal(await host.execute('return location.href'), `${game}/screen/index.html`);
        await host.switchToParentFrame();
        for (const url of [
          'tarvelo://localhost/index.html?stage',
          'tarvelo://localhost/index.html?stage=1',
          'tarvelo://localhost/',
        ]) {
          assert.equal(await frameAppPage([gameFrame], url), 'refused', url);
        }
        // The app frames none of its own pages, so none is framed at all.
        assert.equal(await frameAppPage([], 'tarvelo://localhost/index.html?stage&framed'), 'refused');
      } finally {
        await host.switchTo(operator);
        await host.invoke('close_stage_window');
      }
    });
  });
});
