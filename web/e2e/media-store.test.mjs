import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { launchBrowser } from './support/browser.mjs';
import { serveModules } from './support/module-server.mjs';

// One page for both windows: the operator imports, the stage (?stage=1) reads, as the real pages do.
const HARNESS = `<!doctype html><meta charset="utf-8"><title>media</title>
<script type="module">
import { createMediaRepository } from '/core/media/media-repository.ts';
import { loadMediaMeta } from '/core/media/media-meta.ts';
import { resolveMediaUrl } from '/core/media/media-url.ts';
import { windowKindOf } from '/core/window-kind.ts';
window.media = { kind: windowKindOf(location), createMediaRepository, loadMediaMeta, resolveMediaUrl };
</script>`;

describe('media store shared by the operator and the stage in web mode', () => {
  let browser;
  let server;

  before(async () => {
    server = await serveModules({ '/media.html': HARNESS });
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  async function open(context, path) {
    const page = await context.newPage();
    await page.goto(server.origin + path);
    await page.waitForFunction(() => window.media !== undefined);
    return page;
  }

  test('a file imported in the operator tab plays in a ?stage=1 tab from the shared database', async () => {
    const context = await browser.newContext();
    const operator = await open(context, '/media.html');
    assert.equal(await operator.evaluate(() => window.media.kind), 'operator');
    const imported = await operator.evaluate(async () => {
      const repo = window.media.createMediaRepository();
      const blob = new Blob(['кадр '.repeat(1000)], { type: 'video/mp4' });
      const item = await repo.importFile('Первый танец.mp4', { blob, title: 'Первый танец' });
      const folder = await repo.createFolder('Свадьба');
      await repo.moveMedia(item.id, folder.id);
      return { item, folder };
    });
    assert.equal(imported.item.path, 'media://media-1');

    const stage = await open(context, '/media.html?stage=1');
    assert.equal(await stage.evaluate(() => window.media.kind), 'stage');
    const seen = await stage.evaluate(async (id) => {
      const meta = await window.media.loadMediaMeta();
      const item = meta.media.find((entry) => entry.id === id);
      const url = await window.media.resolveMediaUrl(item.path, { desktopHost: false });
      const data = await (await fetch(url)).blob();
      const listed = await window.media.createMediaRepository().listMedia();
      return {
        item,
        url,
        size: data.size,
        type: data.type,
        text: await data.text(),
        listed: listed.map((entry) => entry.id),
      };
    }, imported.item.id);

    assert.deepEqual(seen.item, { ...imported.item, folderId: imported.folder.id });
    assert.match(seen.url, /^blob:/);
    assert.equal(seen.size, imported.item.sizeBytes);
    assert.equal(seen.type, 'video/mp4');
    assert.equal(seen.text, 'кадр '.repeat(1000));
    assert.deepEqual(seen.listed, ['vid-intro', 'aud-bg', 'media-1']);
    await context.close();
  });

  test('a fresh profile reads no stored list and keeps the demo items', async () => {
    const context = await browser.newContext();
    const stage = await open(context, '/media.html?stage=1');
    const seen = await stage.evaluate(async () => ({
      stored: await window.media.loadMediaMeta(),
      listed: (await window.media.createMediaRepository().listMedia()).map((entry) => entry.id),
      demo: await window.media.resolveMediaUrl('vid-intro.mp4', { desktopHost: false }),
    }));
    assert.deepEqual(seen, { stored: null, listed: ['vid-intro', 'aud-bg'], demo: '/media/vid-intro.mp4' });
    await context.close();
  });
});
