// The chat exports in web mode: the PDF built in the browser with the fonts served beside the
// pages, the service's table and photo archive fetched from the double, each offered as a download.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { startDoubles, TEST_TOKEN } from '../../tests/service-double/doubles.mjs';
import { distDir, launchBrowser } from './support/browser.mjs';
import { bundleForPage } from './support/bundle.mjs';
import { serveDirectory } from './support/static-server.mjs';

const ARTIFACTS = 'test-results';

describe('chat exports in web mode', () => {
  let browser;
  let server;
  let doubles;
  let page;
  let chat;

  const api = (method, path, body, token = TEST_TOKEN) => doubles.ask(method, path, body, { token });

  before(async () => {
    mkdirSync(ARTIFACTS, { recursive: true });
    const script = await bundleForPage('e2e/support/chat-export-entry.ts', 'ChatExports');
    server = await serveDirectory(distDir, {
      '/export.html': {
        type: 'text/html; charset=utf-8',
        body: '<!doctype html><meta charset="utf-8"><script src="/export.js"></script>',
      },
      '/export.js': { type: 'text/javascript', body: script },
    });
    doubles = await startDoubles({ origins: [server.origin] });
    chat = (await api('POST', '/chat', { title: 'Юбилей Анны и Ильи', moderation: 'off' })).data;
    await api('POST', `/chat/${chat.id}/status`, { status: 'live' });
    for (const [name, body] of [
      ['Аня', 'Горько! 🎉'],
      ['Илья', 'Спасибо, что пришли'],
    ])
      await api('POST', `/chat/c/${chat.publicCode}/messages`, { name, body }, null);
    browser = await launchBrowser();
    const context = await browser.newContext({ acceptDownloads: true });
    page = await context.newPage();
    await page.goto(`${server.origin}/export.html`);
  });
  after(async () => {
    await browser?.close();
    await server?.close();
    await doubles?.close();
  });

  async function download(kind) {
    const [file, notice] = await Promise.all([
      page.waitForEvent('download'),
      page.evaluate(
        ([kind, base, token, chat]) =>
          window.ChatExports.exportInPage(kind, { base, token, chat, now: '2026-06-20T21:04:00Z' }),
        [kind, doubles.service.apiBase, TEST_TOKEN, chat],
      ),
    ]);
    const path = `${ARTIFACTS}/${file.suggestedFilename()}`;
    await file.saveAs(path);
    return { name: file.suggestedFilename(), notice, bytes: readFileSync(path), path };
  }

  test('the PDF is built in the page with the served fonts and offered for download', async () => {
    const pdf = await download('pdf');
    assert.match(pdf.name, /^chat-c1\w+-2026-06-2\d_\d{4}\.pdf$/);
    assert.equal(pdf.notice, 'PDF с перепиской сохранён');
    assert.equal(pdf.bytes.subarray(0, 5).toString(), '%PDF-');
    const text = execFileSync('pdftotext', [pdf.path, '-'], { encoding: 'utf8' });
    assert.match(text, /Юбилей Анны и Ильи/);
    assert.match(text, /Спасибо, что пришли/);
    // The emoji comes from the fallback font, fetched beside the pages for this export alone.
    assert.match(text, /Горько! 🎉/);
    assert.match(text, /Стр\. 1 из 1/);
  });

  test('the table and the archive come from the service untouched', async () => {
    const csv = await download('csv');
    assert.equal(csv.notice, 'Таблица CSV сохранена');
    assert.match(csv.bytes.toString('utf8'), /"Илья";"Спасибо, что пришли"/);
    const zip = await download('zip');
    assert.match(zip.name, /-photos-/);
    assert.equal(zip.bytes.readUInt32LE(0), 0x04034b50);
  });
});
