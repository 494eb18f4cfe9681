// What the host keeps whole for the pages: texts with every character, the program's own name on
// its windows, and the browser panels' site data across a restart, apart from the app's own.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { Host, waitFor } from './support/host.mjs';
import { searchWindows } from './support/x11.mjs';

// A site that hands out a login cookie, tells what cookie it got back, and reports what its page
// could reach of the app.
function serveSite() {
  const seen = [];
  const server = createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    seen.push({
      path: url.pathname,
      cookie: request.headers.cookie ?? '',
      query: Object.fromEntries(url.searchParams),
    });
    const headers = { 'content-type': 'text/html; charset=utf-8' };
    if (url.pathname === '/login') headers['set-cookie'] = 'session=kept; Max-Age=3600; Path=/';
    response.writeHead(200, headers);
    response.end(
      url.pathname === '/reach' ? reachPage : `<!doctype html><title>${url.pathname}</title><p>${url.pathname}</p>`,
    );
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ server, seen })));
}

const reachPage = `<!doctype html><title>reach</title><script>
  const report = (query) => fetch('/report?' + new URLSearchParams(query));
  fetch('tarvelo://localhost/index.html').then(() => 'reached', () => 'refused').then((pages) => report({
    pages,
    bridge: window.__TARVELO_HOST__ || (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tarvelo)
      ? 'present' : 'absent',
    storage: String(localStorage.getItem('app-only')),
  }));
</script>`;

describe('the host keeps things whole', () => {
  let site;
  let origin;
  let root;
  let host;

  const openBrowser = (path) =>
    host.invoke('browser_open', { parent: 'operator', url: `${origin}${path}`, x: 0, y: 40, width: 640, height: 400 });
  const visit = async (path) => {
    const before = site.seen.length;
    assert.deepEqual(await openBrowser(path), { value: null });
    return waitFor(() => site.seen.slice(before).find((request) => request.path === path), {
      what: `the browser at ${path}`,
    });
  };

  before(async () => {
    site = await serveSite();
    origin = `http://127.0.0.1:${site.server.address().port}`;
    root = mkdtempSync(join(tmpdir(), 'tarvelo-e2e-'));
    host = await Host.start({ home: root });
  });
  after(async () => {
    await host?.stop();
    site?.server.close();
  });

  test('a text holding NUL reaches the page whole, in values and in errors', async () => {
    const id = 'quiz\u0000.evil';
    assert.deepEqual(await host.invoke('uninstall_game', { gameId: id }), { error: `Некорректный gameId «${id}»` });
    const path = '/tmp/absent\u0000.tvpk';
    assert.deepEqual(await host.invoke('verify_package_sha256', { path, expectedHex: '' }), {
      error: `Файл пакета не найден: ${path}`,
    });
  });

  test("the windows bear the program's name and class", async () => {
    const [operator] = await waitFor(
      () => {
        const ids = searchWindows('--onlyvisible', '--name', '^Tarvelo — Оператор$');
        return ids.length ? ids : null;
      },
      { what: 'the operator window' },
    );
    assert.match(execFileSync('xprop', ['-id', operator, 'WM_CLASS'], { encoding: 'utf8' }), /= "tarvelo", "Tarvelo"/);
  });

  test("a site's cookie in a browser panel survives a restart, and the app's own storage stays out of its reach", async () => {
    await host.execute("localStorage.setItem('app-only', 'secret')");
    await visit('/login');
    // WebKit stores the cookie from its network process, some time after the page got it: the
    // program ends once the cookie is in the database (or its write-ahead log).
    const database = join(host.dataDir, 'browser', 'cookies.sqlite');
    await waitFor(
      () =>
        ['', '-wal'].some(
          (suffix) => existsSync(database + suffix) && readFileSync(database + suffix).includes('kept'),
        ),
      { what: 'the cookie on disk' },
    );
    await host.stop();

    host = await Host.start({ home: root });
    assert.equal(await host.execute("return localStorage.getItem('app-only')"), 'secret');
    const checked = await visit('/check');
    assert.match(checked.cookie, /(^|; )session=kept($|;)/);
    assert.ok(existsSync(join(host.dataDir, 'browser', 'cookies.sqlite')));

    await visit('/reach');
    const report = await waitFor(() => site.seen.find((request) => request.path === '/report'), {
      what: "the page's report",
    });
    assert.deepEqual(report.query, { pages: 'refused', bridge: 'absent', storage: 'null' });
  });
});
