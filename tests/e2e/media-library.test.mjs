import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { Host, waitFor } from './support/host.mjs';
import { findWindows, openThroughDialog, windowScreenshot } from './support/x11.mjs';

const ARTIFACTS = fileURLToPath(new URL('../../test-results/', import.meta.url));
const DEMO_VIDEO = fileURLToPath(new URL('../../web/public/media/vid-intro.mp4', import.meta.url));
const STAGE_TITLE = 'Tarvelo — Сцена';

describe('the media library in the desktop host', () => {
  let host;
  let operator;
  let scratch;

  const click = (css) => host.execute('document.querySelector(arguments[0]).click(); return true;', css);
  const row = (title) => `[data-testid="mlib-file"][data-title="${title}"]`;
  const onOperator = async (script, what, ...args) => {
    await host.switchTo(operator);
    return waitFor(() => host.execute(script, ...args), { what });
  };

  /** Imports one file through the host's own open dialog, typed in as a person would. */
  async function importThroughDialog(path, title) {
    await host.switchTo(operator);
    await click('[data-testid="mlib-import"]');
    await openThroughDialog(path, { picture: join(ARTIFACTS, 'open-dialog-stuck.png') });
    await onOperator('return !!document.querySelector(arguments[0])', `the imported ${title}`, row(title));
  }

  before(async () => {
    mkdirSync(ARTIFACTS, { recursive: true });
    scratch = mkdtempSync(join(tmpdir(), 'tarvelo-media-'));
    execFileSync('ffmpeg', [
      '-loglevel',
      'error',
      '-f',
      'lavfi',
      '-i',
      'testsrc=s=320x240',
      '-frames:v',
      '1',
      join(scratch, 'sunset.png'),
    ]);
    copyFileSync(DEMO_VIDEO, join(scratch, 'clip.mp4'));
    host = await Host.start();
    operator = await host.currentHandle();
    await waitFor(() => host.consoleReady(), {
      what: 'the console',
    });
    await host.execute(
      "[...document.querySelectorAll('[role=\"tab\"]')].find((tab) => tab.textContent.includes('Медиатека')).click(); return true;",
    );
    await onOperator('return !!document.querySelector(\'[data-testid="media-library"]\')', 'the library');
  });
  after(async () => {
    await host?.stop();
    if (scratch) rmSync(scratch, { recursive: true, force: true });
  });

  test('an image imported through the open dialog shows its size and thumbnail, a video its kind icon', async () => {
    await importThroughDialog(join(scratch, 'sunset.png'), 'sunset');
    const size = await onOperator(
      `const img = document.querySelector(arguments[0] + ' img[data-testid="mlib-thumb"]');
       return img && img.complete && img.naturalWidth > 0 && [img.naturalWidth, img.naturalHeight, img.src.slice(0, 5)];`,
      'the thumbnail',
      row('sunset'),
    );
    assert.deepEqual(size, [160, 120, 'blob:']);
    // WebKitGTK has no WebP encoder: the thumbnail is a JPEG, a few kilobytes where PNG takes tens.
    const stored = await host.executeAsync(
      `const done = arguments[arguments.length - 1];
       const opened = indexedDB.open('tarvelo-media');
       opened.onerror = () => done(['no database', 0]);
       opened.onsuccess = () => {
         const blobs = opened.result.transaction('blobs').objectStore('blobs');
         const all = blobs.getAll(IDBKeyRange.bound('thumb-', 'thumb-\\uffff'));
         all.onsuccess = () => done(all.result.length === 1 ? [all.result[0].type, all.result[0].size] : ['thumbnails: ' + all.result.length, 0]);
         all.onerror = () => done(['unreadable', 0]);
       };`,
    );
    assert.equal(stored[0], 'image/jpeg');
    assert.ok(stored[1] > 0 && stored[1] < 12 * 1024, `thumbnail of ${stored[1]} bytes`);

    // The row shows the copy's size as read from disk, and each label stays inside its column.
    const cells = await host.execute(
      `const row = document.querySelector(arguments[0]);
       const [kind, size] = [...row.children].slice(3, 5);
       const range = document.createRange();
       range.selectNodeContents(kind);
       return { kind: kind.textContent.trim(), size: size.textContent.trim(), kindEnd: range.getBoundingClientRect().right,
         kindRight: kind.getBoundingClientRect().right, sizeLeft: size.getBoundingClientRect().left };`,
      row('sunset'),
    );
    const shown = /^(\d+(?:\.\d)?) (Б|КБ|МБ)$/.exec(cells.size);
    assert.ok(shown, `the size column shows «${cells.size}»`);
    const bytes = statSync(join(scratch, 'sunset.png')).size;
    const unit = { Б: 1, КБ: 1024, МБ: 1024 * 1024 }[shown[2]];
    assert.ok(Math.abs(Number(shown[1]) * unit - bytes) <= unit / 2, `«${cells.size}» for ${bytes} bytes`);
    assert.equal(cells.kind, 'Изображение');
    assert.ok(
      cells.kindEnd <= cells.kindRight && cells.kindRight <= cells.sizeLeft,
      `«Изображение» ends at ${cells.kindEnd}, its column at ${cells.kindRight}, the size column starts at ${cells.sizeLeft}`,
    );

    await importThroughDialog(join(scratch, 'clip.mp4'), 'clip');
    const video = await host.execute(
      `const tile = document.querySelector(arguments[0]);
       return [!!tile.querySelector('[data-testid="mlib-kind-icon"]'), !!tile.querySelector('img')];`,
      row('clip'),
    );
    assert.deepEqual(video, [true, false]);
    await host.settle();
    windowScreenshot(findWindows('Tarvelo — Оператор')[0], join(ARTIFACTS, 'media-library-host.png'));
  });

  test('the video placed in the program plays on the stage from the data folder', async () => {
    await host.switchTo(operator);
    await click(`${row('clip')} [data-testid="mlib-use"]`);
    await onOperator('return !!document.querySelector(\'[data-testid="use-apply"]\')', 'the placement dialog');
    await click('[data-testid="use-apply"]');
    await onOperator('return !document.querySelector(\'[data-testid="use-media-dialog"]\')', 'the dialog to close');
    await click('[data-testid="stage-button"]');
    await onOperator(
      "return document.querySelector('[data-testid=\"stage-status\"]')?.textContent.includes('Сцена на связи')",
      'the stage to answer',
    );
    await host.execute(`[...document.querySelectorAll('[data-testid="block-list"] button')].at(-1)
      .dispatchEvent(new MouseEvent('dblclick', { bubbles: true })); return true;`);

    const stage = await waitFor(
      async () => {
        for (const handle of await host.handles()) {
          if (handle === operator) continue;
          await host.switchTo(handle);
          if ((await host.execute('return window.__TARVELO__?.windowKind ?? null').catch(() => null)) === 'stage')
            return handle;
        }
        return null;
      },
      { what: 'the stage page' },
    );
    await host.switchTo(stage);
    const playing = await waitFor(
      () =>
        host.execute(
          "const v = document.querySelector('.stage-layer.visible video'); return v && v.currentTime > 1 && !v.error && v.currentSrc;",
        ),
      { what: 'the placed video to play on the stage' },
    );
    assert.match(playing, /^http:\/\/127\.0\.0\.1:\d+\/.*clip\.mp4$/);
    windowScreenshot(findWindows(STAGE_TITLE)[0], join(ARTIFACTS, 'media-library-host-stage.png'));
  });
});
