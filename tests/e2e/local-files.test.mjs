import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, mkdtempSync, symlinkSync, writeFileSync } from 'node:fs';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { Host } from './support/host.mjs';

const demoVideo = fileURLToPath(new URL('../../web/public/media/vid-intro.mp4', import.meta.url));

// Plays `src` muted, seeks near its end and answers what the element saw.
const playAndSeek = `
  const [src, done] = arguments;
  const video = document.createElement('video');
  video.muted = true;
  video.crossOrigin = 'anonymous';
  video.onerror = () => done({ error: video.error && video.error.code });
  video.addEventListener('loadedmetadata', () => {
    video.addEventListener('seeked', () => done({ duration: video.duration, width: video.videoWidth, seeked: video.currentTime >= 3.5 && video.currentTime <= 4 }), { once: true });
    video.currentTime = 3.5;
  }, { once: true });
  video.src = src;
  document.body.appendChild(video);
  video.play().catch(() => {});`;

// What the page's fetch of `url` answers: status and the range it got.
const fetchStatus = `
  const [url, range, done] = arguments;
  fetch(url, range ? { headers: { Range: range } } : {})
    .then((r) => done({ status: r.status, range: r.headers.get('content-range') }), (e) => done({ failed: String(e) }));`;

// Sends one request exactly as written, so that no client tidies its path or Host header.
function rawStatus(url, { path, host } = {}) {
  const address = new URL(url);
  return new Promise((resolve, reject) => {
    const socket = connect(Number(address.port), '127.0.0.1');
    let answer = '';
    socket.on('data', (chunk) => (answer += chunk));
    socket.on('end', () => resolve(Number(answer.slice(9, 12))));
    socket.on('error', reject);
    socket.write(
      `GET ${path ?? address.pathname} HTTP/1.1\r\nHost: ${host ?? address.host}\r\nConnection: close\r\n\r\n`,
    );
  });
}

describe('local files and built-in media', () => {
  let host;
  let imported;
  let fileUrl;

  before(async () => {
    host = await Host.start();
    const picked = mkdtempSync(join(tmpdir(), 'tarvelo-picked-'));
    copyFileSync(demoVideo, join(picked, 'клип 1.mp4'));
    ({ value: imported } = await host.invoke('import_media', { sourcePath: join(picked, 'клип 1.mp4') }));
    fileUrl = (path) => host.execute('return window.__TARVELO_HOST__.fileUrl(arguments[0])', path);
  });
  after(async () => {
    await host?.stop();
  });

  test('an imported file plays from its local-file address and seeks by byte ranges', async () => {
    assert.equal(imported, join(host.dataDir, 'media', 'клип 1.mp4'));
    const url = await fileUrl(imported);
    assert.deepEqual(await host.executeAsync(playAndSeek, url), { duration: 4, width: 1280, seeked: true });
    assert.deepEqual(await host.executeAsync(fetchStatus, url, 'bytes=100-199'), {
      status: 206,
      range: 'bytes 100-199/100462',
    });
  });

  test('the demo video plays from its built-in address', async () => {
    const base = await host.execute('return window.__TARVELO_HOST__.builtinMediaBase');
    assert.deepEqual(await host.executeAsync(playAndSeek, `${base}/vid-intro.mp4`), {
      duration: 4,
      width: 1280,
      seeked: true,
    });
  });

  test('whatever lies outside the data folder is refused', async () => {
    const outside = mkdtempSync(join(tmpdir(), 'tarvelo-outside-'));
    writeFileSync(join(outside, 'private.txt'), 'private');
    mkdirSync(join(host.dataDir, 'media'), { recursive: true });
    symlinkSync(join(outside, 'private.txt'), join(host.dataDir, 'media', 'link.txt'));
    const fetched = async (path) => (await host.executeAsync(fetchStatus, await fileUrl(path), null)).status;
    assert.equal(await fetched(join(outside, 'private.txt')), 403);
    assert.equal(await fetched(join(host.dataDir, 'media', 'link.txt')), 403);
    assert.equal(await fetched(join(host.dataDir, 'media', 'missing.mp4')), 404);

    const url = await fileUrl(imported);
    const { pathname } = new URL(url);
    const secret = pathname.split('/')[1];
    assert.equal(await rawStatus(url), 200);
    assert.equal(
      await rawStatus(url, { path: `/${secret}/file${host.dataDir}/media/../../../../${outside}/private.txt` }),
      403,
    );
    assert.equal(await rawStatus(url, { path: pathname.replace(`/${secret}`, '') }), 404);
    assert.equal(await rawStatus(url, { host: 'tarvelo.example' }), 403);
  });
});
