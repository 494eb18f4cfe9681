// The game files and both loopback servers under load and attack, in the real program: a large game
// file that must not freeze the windows, ranges that must not read the whole file, strangers that
// must not read a game, and clients that must not starve the pages.
import assert from 'node:assert/strict';
import { closeSync, openSync, ftruncateSync, writeSync } from 'node:fs';
import { createServer } from 'node:http';
import { connect } from 'node:net';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { Host, waitFor } from './support/host.mjs';
import { e2eBinary, fixturePackage } from './support/game-packages.mjs';

const gameId = 'test.fixture-game';
const largeSize = 200 * 1024 * 1024;

// Reads `url` to its end in the page while calling a command over and over; answers how much came
// and the longest wait between two command answers.
const commandsDuringFetch = `
  const [url, done] = arguments;
  let finished = false;
  let received = 0;
  let failed = null;
  const reading = fetch(url).then(async (response) => {
    const reader = response.body.getReader();
    for (;;) {
      const chunk = await reader.read();
      if (chunk.done) break;
      received += chunk.value.length;
    }
  }).catch((error) => { failed = String(error); }).finally(() => { finished = true; });
  (async () => {
    let last = performance.now();
    let longest = 0;
    let answered = 0;
    while (!finished) {
      await window.__TARVELO_HOST__.invoke('is_stage_open', {});
      const now = performance.now();
      longest = Math.max(longest, now - last);
      last = now;
      answered += 1;
    }
    await reading;
    done({ received, failed, answered, longest });
  })().catch((error) => done({ failed: String(error) }));`;

// Sixteen one-byte ranges at once: status and length of each answer.
const oneByteRanges = `
  const [url, size, done] = arguments;
  const offsets = Array.from({ length: 16 }, (_, i) => Math.floor((size / 16) * i));
  Promise.all(offsets.map((at) => fetch(url, { headers: { Range: 'bytes=' + at + '-' + at } })
    .then(async (r) => ({ status: r.status, length: (await r.arrayBuffer()).byteLength }))))
    .then(done, (error) => done(String(error)));`;

const loadsMedia = `
  const [src, done] = arguments;
  const video = document.createElement('video');
  video.muted = true;
  video.crossOrigin = 'anonymous';
  video.onerror = () => done({ error: video.error && video.error.code });
  video.addEventListener('loadedmetadata', () => { done({ duration: video.duration }); video.remove(); }, { once: true });
  video.src = src;
  document.body.appendChild(video);`;

const fetchStatus = `
  const [url, done] = arguments;
  fetch(url).then((r) => done(r.status), (error) => done(String(error)));`;

// A web site in a browser panel that tries to read the addresses it is given and reports.
function serveSite() {
  const reports = [];
  const server = createServer((request, response) => {
    const url = new URL(request.url, 'http://site');
    if (url.pathname === '/report') {
      reports.push(url.searchParams.get('r'));
      response.end();
      return;
    }
    response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    response.end(`<!doctype html><title>site</title><script>
      const targets = ${JSON.stringify(url.searchParams.getAll('u'))};
      for (const target of targets) {
        fetch(target).then((r) => r.text()).then((text) => 'read ' + text.length, () => 'blocked')
          .then((r) => fetch('/report?r=' + encodeURIComponent(target + ' ' + r)));
      }
    </script>`);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ server, reports })));
}

// Clients that send a request head a byte at a time and never finish it.
function trickle(port, count) {
  const sockets = Array.from({ length: count }, () => {
    const socket = connect(port, '127.0.0.1', () => socket.write('GET /'));
    socket.on('error', () => {});
    return socket;
  });
  const timer = setInterval(() => sockets.forEach((socket) => socket.writable && socket.write('a')), 1000);
  return () => {
    clearInterval(timer);
    sockets.forEach((socket) => socket.destroy());
  };
}

describe('loopback servers and game files', () => {
  let host;
  let gameRoot;

  before(async () => {
    host = await Host.start({ program: e2eBinary });
    assert.ok((await host.invoke('install_game', { pkgPath: fixturePackage('1.9.0') })).value);
    // A sparse file: 200 MiB to serve, without 200 MiB on the disk.
    const large = openSync(join(host.dataDir, 'games', gameId, '1.9.0', 'large.bin'), 'w');
    ftruncateSync(large, largeSize);
    writeSync(large, 'Z', largeSize - 1);
    closeSync(large);
    gameRoot = (await host.invoke('game_origin', { gameId })).value;
  });
  after(async () => {
    await host?.stop();
  });

  // One fetch of such a file once froze both windows for 8.5 s.
  test("the operator's commands keep being answered while a 200 MB game file is fetched", async (t) => {
    const result = await host.executeAsync(commandsDuringFetch, `tvpk://localhost/${gameId}/large.bin`);
    t.diagnostic(`${result.answered} commands answered, the longest wait ${Math.round(result.longest)} ms`);
    assert.equal(result.failed, null);
    assert.equal(result.received, largeSize);
    // Commands go on being answered while the body arrives; how many, and how long the longest waits,
    // depends on the machine: bench/game-files.bench.mjs measures that against a quiet round trip.
    assert.ok(result.answered > 0, 'no command was answered during the fetch');
  });

  test('sixteen one-byte ranges of a 200 MB game file are each answered with one byte', async () => {
    const answers = await host.executeAsync(oneByteRanges, `${gameRoot}/large.bin`, largeSize);
    assert.deepEqual(
      answers,
      Array.from({ length: 16 }, () => ({ status: 206, length: 1 })),
    );
  });

  test("a browser panel's site cannot read a game file, even with the game's address", async () => {
    const site = await serveSite();
    try {
      const targets = [`${gameRoot}/manifest.json`, `tvpk://localhost/${gameId}/manifest.json`];
      const query = targets.map((target) => `u=${encodeURIComponent(target)}`).join('&');
      const address = `http://127.0.0.1:${site.server.address().port}/?${query}`;
      await host.invoke('browser_open', { parent: 'operator', url: address, x: 0, y: 40, width: 400, height: 300 });
      await waitFor(() => site.reports.length === targets.length, { what: "the site's reports" });
      assert.deepEqual(site.reports.sort(), targets.map((target) => `${target} blocked`).sort());
      // The app's own page still reads it.
      assert.equal(await host.executeAsync(fetchStatus, `${gameRoot}/manifest.json`), 200);
    } finally {
      await host.invoke('browser_close', { parent: 'operator' });
      site.server.close();
    }
  });

  test("64 trickling connections to each server do not stop the pages' media from loading", async () => {
    const { builtinMediaBase } = await host.execute('return window.__TARVELO_HOST__');
    const stops = [trickle(Number(new URL(builtinMediaBase).port), 64), trickle(Number(new URL(gameRoot).port), 64)];
    try {
      await new Promise((resolve) => setTimeout(resolve, 1500));
      assert.deepEqual(await host.executeAsync(loadsMedia, `${builtinMediaBase}/vid-intro.mp4`), { duration: 4 });
      assert.equal(await host.executeAsync(fetchStatus, `${gameRoot}/manifest.json`), 200);
    } finally {
      stops.forEach((stop) => stop());
    }
  });
});
