import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import {
  copyFileSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { logLines, logShows } from './support/console-log.mjs';
import { Host, waitFor } from './support/host.mjs';
import { progressiveJpegHeader, writeBlackPng } from './support/pictures.mjs';
import { webProcesses } from './support/processes.mjs';
import { findWindows, openThroughDialog, windowScreenshot } from './support/x11.mjs';

const ARTIFACTS = fileURLToPath(new URL('../../test-results/', import.meta.url));
const DEMO_VIDEO = fileURLToPath(new URL('../../web/public/media/vid-intro.mp4', import.meta.url));
const STAGE_TITLE = 'Tarvelo — Сцена';
const OPERATOR_TITLE = 'Tarvelo — Оператор';
const TOO_LARGE = (width, height, megapixels) =>
  `Изображение ${width} × ${height} пикселей (${megapixels} Мп) слишком большое для показа — допустимо не больше 100 Мп`;

/** Resident memory of a process in MiB, or null once it is gone. */
function residentMiB(pid) {
  try {
    const kib = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1];
    return kib ? Math.round(Number(kib) / 1024) : null;
  } catch {
    return null;
  }
}

describe('pictures too large to draw in the desktop host', () => {
  let host;
  let operator;
  let scratch;
  let hugePng;

  const onOperator = async (script, what, ...args) => {
    await host.switchTo(operator);
    return waitFor(() => host.execute(script, ...args), { what });
  };
  const click = (css) => host.execute('document.querySelector(arguments[0]).click(); return true;', css);
  const blockRow = (index, event) =>
    host.execute(
      `[...document.querySelectorAll('[data-testid="block-list"] button')][arguments[0]]
         .dispatchEvent(new MouseEvent(arguments[1], { bubbles: true })); return true;`,
      index,
      event,
    );

  /** Runs `script` on the stage page and comes back to the console; null while there is no stage page. */
  async function onStage(script) {
    try {
      for (const handle of await host.handles()) {
        if (handle === operator) continue;
        await host.switchTo(handle);
        if ((await host.execute('return window.__TARVELO__?.windowKind ?? null').catch(() => null)) === 'stage')
          return await host.execute(script);
      }
      return null;
    } finally {
      await host.switchTo(operator);
    }
  }

  /** A picture of the console, raised over the stage that opened on top of it. */
  async function consolePicture(name) {
    const window = findWindows(OPERATOR_TITLE)[0];
    execFileSync('xdotool', ['windowraise', window]);
    await host.settle();
    windowScreenshot(window, join(ARTIFACTS, name));
  }

  /** Puts media items into the library's list as the console keeps it, without the host's import. */
  const listMedia = (items) =>
    host.executeAsync(
      `const [items, done] = arguments;
       const opened = indexedDB.open('tarvelo-media', 2);
       opened.onupgradeneeded = () => {
         for (const name of ['blobs', 'meta'])
           if (!opened.result.objectStoreNames.contains(name)) opened.result.createObjectStore(name);
       };
       opened.onerror = () => done('unopened');
       opened.onsuccess = () => {
         const write = opened.result.transaction('meta', 'readwrite');
         write.objectStore('meta').put({ media: items, folders: [] }, 'media-meta');
         write.oncomplete = () => done('stored');
         write.onerror = () => done('unwritten');
       };`,
      items,
    );
  const picture = (id, title, path, kind = 'image', mime = 'image/png') => ({
    id,
    title,
    path,
    kind,
    mime,
    sizeBytes: 0,
    folderId: null,
    importedAt: '2026-03-01T10:00:00.000Z',
  });

  before(async () => {
    mkdirSync(ARTIFACTS, { recursive: true });
    scratch = mkdtempSync(join(tmpdir(), 'tarvelo-pictures-'));
    hugePng = join(scratch, 'огромный зал.png');
    await writeBlackPng(hugePng, 20000, 20000);
    writeFileSync(join(scratch, 'panorama.jpg'), progressiveJpegHeader(16000, 16000));
    host = await Host.start();
    operator = await host.currentHandle();
    await waitFor(() => host.consoleReady(), { what: 'the console' });
  });
  after(async () => {
    await host?.stop();
    if (scratch) rmSync(scratch, { recursive: true, force: true });
  });

  test('the import refuses them with their size, through the open dialog and the host alike, and copies nothing', async () => {
    await host.execute(
      "[...document.querySelectorAll('[role=\"tab\"]')].find((tab) => tab.textContent.includes('Медиатека')).click(); return true;",
    );
    await onOperator('return !!document.querySelector(\'[data-testid="media-library"]\')', 'the library');
    const titles = () =>
      host.execute(
        'return [...document.querySelectorAll(\'[data-testid="mlib-file"]\')].map((row) => row.dataset.title);',
      );
    const listed = await titles();
    // A notice lasts 2.5 s; what the library says is caught as it appears.
    await host.execute(
      `window.__notices = [];
       new MutationObserver(() => {
         const notice = document.querySelector('[data-testid="mlib-notice"]')?.textContent.trim();
         if (notice && window.__notices.at(-1) !== notice) window.__notices.push(notice);
       }).observe(document.body, { subtree: true, childList: true, characterData: true });
       return true;`,
    );
    await click('[data-testid="mlib-import"]');
    await openThroughDialog(hugePng, { picture: join(ARTIFACTS, 'open-dialog-stuck.png') });
    const said = `Не удалось импортировать ${hugePng}: ${TOO_LARGE(20000, 20000, 400)}`;
    await onOperator('return window.__notices.includes(arguments[0])', 'the refusal in the library', said);

    const jpeg = await host.invoke('import_media', { sourcePath: join(scratch, 'panorama.jpg') });
    assert.deepEqual(jpeg, { error: TOO_LARGE(16000, 16000, 256) });
    const media = join(host.dataDir, 'media');
    assert.deepEqual(existsSync(media) ? readdirSync(media) : [], []);
    assert.deepEqual(await titles(), listed);
  });

  test('a splash whose picture was put in place without the import fails its start on the stage; the console goes on answering', async () => {
    const media = join(host.dataDir, 'media');
    mkdirSync(media, { recursive: true });
    const placed = join(media, 'huge.png');
    copyFileSync(hugePng, placed);
    assert.equal(await listMedia([picture('media-90', 'Огромная', placed)]), 'stored');
    const blocks = [
      { type: 'pause', id: 'p', label: 'Перерыв' },
      { type: 'splash', id: 's', title: 'Огромная заставка', color: '#1e3a8a', imageId: 'media-90' },
    ];
    await host.reloadWithStorage({ 'tarvelo:program': { id: 'show-big', title: 'Большие', version: 1, blocks } });
    await click('[data-testid="stage-button"]');
    await onOperator(
      "return document.querySelector('[data-testid=\"stage-status\"]')?.textContent.includes('Сцена на связи')",
      'the stage to answer',
    );
    await blockRow(0, 'dblclick');
    await waitFor(
      async () =>
        (await onStage("return document.querySelector('.stage-layer.visible h1')?.textContent")) === 'Перерыв',
      { what: 'the pause on the stage' },
    );

    // How long the console's page goes without running its timers while the stage takes the splash.
    const before = Object.fromEntries(webProcesses(host.driver.pid).map((pid) => [pid, residentMiB(pid)]));
    await host.execute(
      `window.__gap = 0;
       let last = performance.now();
       window.__gapTimer = setInterval(() => {
         const now = performance.now();
         window.__gap = Math.max(window.__gap, now - last);
         last = now;
       }, 50);
       return true;`,
    );
    await blockRow(1, 'dblclick');
    const refusal = `Сцена: Блок «Огромная заставка»: ${TOO_LARGE(20000, 20000, 400)}`;
    await logShows(host, (line) => line === refusal, 'the stage refusing the splash');
    assert.equal(
      await host.execute(
        'return document.querySelector(\'[data-testid="status-error"]\')?.getAttribute("title") ?? null',
      ),
      refusal.slice('Сцена: '.length),
    );

    // The stage keeps what it showed, and nothing of the picture is anywhere on it.
    const stage = await onStage(
      `return {
         shown: document.querySelector('.stage-layer.visible h1')?.textContent ?? null,
         headings: [...document.querySelectorAll('.stage-layer h1')].map((h) => h.textContent),
         drawn: [...document.querySelectorAll('*')].some((el) => getComputedStyle(el).backgroundImage.includes('huge.png')
           || (el.currentSrc ?? '').includes('huge.png')),
       };`,
    );
    assert.deepEqual(stage, { shown: 'Перерыв', headings: ['Перерыв'], drawn: false });

    // The console's preview of the block says why, in place of the picture.
    await blockRow(1, 'click');
    const preview = await onOperator(
      `const refusal = document.querySelector('[data-testid="preview-refusal"]');
       const splash = document.querySelector('.stage-preview__splash');
       return refusal && { refusal: refusal.textContent.trim(), background: splash.style.background };`,
      "the preview's refusal",
    );
    assert.equal(preview.refusal, TOO_LARGE(20000, 20000, 400));
    assert.doesNotMatch(preview.background, /huge/);
    windowScreenshot(findWindows(STAGE_TITLE)[0], join(ARTIFACTS, 'large-picture-stage.png'));
    await consolePicture('large-picture-console.png');

    const gap = await host.execute('clearInterval(window.__gapTimer); return Math.round(window.__gap);');
    const after = webProcesses(host.driver.pid).map((pid) => `${pid}: ${before[pid] ?? '—'} → ${residentMiB(pid)} MiB`);
    process.stdout.write(`console timers' longest gap ${gap} ms; web processes ${after.join(', ')}\n`);
    assert.ok((await logLines(host)).includes(refusal));
  });

  test('a video whose file is gone from disk stops the start, and stepped to, the stage says it is gone', async () => {
    const media = join(host.dataDir, 'media');
    const clip = join(media, 'clip.mp4');
    copyFileSync(DEMO_VIDEO, clip);
    assert.equal(await listMedia([picture('media-91', 'Клип', clip, 'video', 'video/mp4')]), 'stored');
    const blocks = [
      { type: 'pause', id: 'p', label: 'Перерыв' },
      { type: 'video', id: 'v', title: 'Пропавший клип', mediaId: 'media-91' },
    ];
    await host.reloadWithStorage({ 'tarvelo:program': { id: 'show-gone', title: 'Пропажа', version: 1, blocks } });
    rmSync(clip);
    await click('[data-testid="primary-action"]');
    await logShows(
      host,
      (line) => line === `Ошибка: Блок «Пропавший клип»: файл не найден на диске (${clip})`,
      'the check before the start finding the file gone',
    );
    await blockRow(1, 'dblclick');
    await logShows(host, (line) => line === `Сцена: Файл не найден: ${clip}`, "the stage's report of the gone file");
    await blockRow(1, 'click');
    await onOperator(
      'return document.querySelector(\'[data-testid="preview-video-problem"]\')?.textContent.trim() === arguments[0]',
      "the preview's word on the gone file",
      `Файл не найден: ${clip}`,
    );
    await consolePicture('missing-video-console.png');
    assert.ok(!(await logLines(host)).some((line) => line.includes('GStreamer')));
  });
});
