// The chat moderation panel in the desktop host: the operator page on the service and push doubles,
// the chat put on the stage window, and the three exports saved through the real save dialog.
import assert from 'node:assert/strict';
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { startDoubles, TEST_TOKEN } from '../service-double/doubles.mjs';
import { e2eBinary } from './support/game-packages.mjs';
import { Host, waitFor } from './support/host.mjs';
import { homeWithDownloads } from './support/downloads.mjs';
import { findFileDialog, findWindows, saveThroughDialog, windowScreenshot } from './support/x11.mjs';

const ARTIFACTS = fileURLToPath(new URL('../../test-results/', import.meta.url));
const TITLE = 'Юбилей Анны и Ильи';
const LONG_TITLE = 'Выпускной';
const LONG_COUNT = 5200;

const click = (selector, text = null) => `
  const [selector, text] = [${JSON.stringify(selector)}, ${JSON.stringify(text)}];
  const found = [...document.querySelectorAll(selector)].find((e) => text === null || e.textContent.trim() === text);
  if (!found || found.disabled) return false;
  found.click();
  return true;`;

describe('the chat panel in the desktop host', () => {
  let host;
  let doubles;
  let downloads;
  let operator;
  let chat;

  const api = (...args) => doubles.ask(...args);
  const press = (selector, text) =>
    waitFor(() => host.execute(click(selector, text)), { what: `${selector} ${text ?? ''}` });
  const textOf = (selector) =>
    host.execute(`return document.querySelector(${JSON.stringify(selector)})?.textContent ?? null`);
  const shows = (selector, text, timeout = 15000) =>
    waitFor(async () => (await textOf(selector))?.includes(text), { what: `${selector} with ${text}`, timeout });

  const openChat = (title) =>
    waitFor(
      () =>
        host.execute(
          `const found = [...document.querySelectorAll('[data-testid="chat-list"] button')].find((b) => b.textContent.includes(arguments[0]));
           found?.click();
           return !!found;`,
          title,
        ),
      { what: `${title} in the chat list` },
    );

  /** The console's page as drawn, its message list in view; the stage window may lie over the console's. */
  async function pageScreenshot(name) {
    await host.execute('document.querySelector(\'[data-testid="chat-held"]\').scrollIntoView(); return true;');
    await host.settle();
    writeFileSync(join(ARTIFACTS, name), Buffer.from(await host.request('GET', host.s('/screenshot')), 'base64'));
  }

  async function userClick(selector) {
    const element = await host.request('POST', host.s('/element'), { using: 'css selector', value: selector });
    await host.request('POST', host.s(`/element/${Object.values(element)[0]}/click`), {});
  }

  const consoleReady = () =>
    waitFor(() => host.consoleReady(), {
      what: 'the console',
    });

  // A notice shows for a few seconds, less than one look can take on a busy machine: the page keeps
  // every notice it showed, and the test reads that record.
  const recordNotices = () =>
    host.execute(`if (!window.__noticesSeen) {
      window.__noticesSeen = [];
      const note = () => {
        const text = document.querySelector('[data-testid="chat-notice"]')?.textContent;
        if (text) window.__noticesSeen.push(text);
      };
      new MutationObserver(note).observe(document.body, { subtree: true, childList: true, characterData: true });
      note();
    }`);
  const noticeSeen = (notice) =>
    host.execute(`return (window.__noticesSeen ?? []).some((text) => text.includes(${JSON.stringify(notice)}))`);

  /** One export through the save dialog, confirmed with Enter; gives the saved file's path. */
  async function exportThroughDialog(label, notice) {
    await recordNotices();
    await press('[data-export] button', label);
    await saveThroughDialog(() => noticeSeen(notice), {
      what: `the notice ${notice}`,
      // Building the PDF embeds its fonts in the page: on two busy cores that alone can pass a minute.
      timeout: 180000,
    });
    await waitFor(() => !findFileDialog(), { what: 'the dialog to close' });
  }

  before(async () => {
    const home = homeWithDownloads();
    downloads = home.downloads;
    doubles = await startDoubles();
    chat = (await api('POST', '/chat', { title: TITLE, moderation: 'manual' })).data;
    await api('POST', `/chat/${chat.id}/status`, { status: 'live' });
    const photo = { id: 1, url: '/storage/chat/photo-1.jpg', available: true };
    for (const [name, body, attachments] of [
      ['Аня', 'Горько!', []],
      ['Илья', 'Спасибо, что пришли', [photo]],
    ]) {
      const m = doubles.service.guestMessage(chat.publicCode, { name, body, attachments });
      await api('POST', `/chat/${chat.id}/messages/${m.id}/approve`);
    }
    const long = (await api('POST', '/chat', { title: LONG_TITLE, moderation: 'manual' })).data;
    await api('POST', `/chat/${long.id}/status`, { status: 'live' });
    for (let n = 1; n <= LONG_COUNT; n += 1)
      doubles.service.guestMessage(long.publicCode, {
        name: `Гость ${n % 40}`,
        body:
          n % 3
            ? `Поздравляем! Сообщение ${n}`
            : `Сообщение ${n}: пусть этот вечер запомнится надолго, а все мечты сбудутся`,
      });
    // The test build admits the doubles' origins to the pages' policy, as a release build never does.
    const push = (name) => `ws://${name}:${doubles.chatConfig.port} http://${name}:${doubles.chatConfig.port}`;
    host = await Host.start({
      home: home.root,
      program: e2eBinary,
      env: {
        TARVELO_SERVICE_ORIGIN: new URL(doubles.service.apiBase).origin,
        TARVELO_TEST_LOOPBACK_ORIGINS: `${push('localhost')} ${push('127.0.0.1')}`,
      },
    });
    operator = await host.currentHandle();
    await consoleReady();
    const { apiBase } = doubles.service;
    await host.execute(
      `const [token, origin] = arguments;
       localStorage.setItem('tarvelo_access_token', token);
       localStorage.setItem('tarvelo_access_token_origin', origin);
       localStorage.setItem('tarvelo.chat.onboarded.v1', '1');
       location.search = '?server=' + encodeURIComponent(arguments[2]);
       return true;`,
      TEST_TOKEN,
      new URL(apiBase).origin,
      apiBase,
    );
    await waitFor(async () => (await host.url().catch(() => '')).includes('server='), {
      what: 'the page with the service address',
    });
    await host.waitForPage('operator');
    await consoleReady();
    // The panel reads the push settings when a chat is selected.
    await host.execute('window.__TARVELO_CHAT_CFG__ = arguments[0]; return true;', doubles.chatConfig);
    await press('[aria-label="Чаты"]');
    mkdirSync(ARTIFACTS, { recursive: true });
  });
  after(async () => {
    await host?.stop();
    await doubles?.close();
  });

  test('the chat is followed live and put on the stage', async () => {
    await openChat(TITLE);
    await shows('[data-testid="chat-title"]', TITLE);
    await shows('[data-testid="chat-connection"]', 'на связи', 30000);
    await host.settle();
    windowScreenshot(findWindows('Tarvelo — Оператор')[0], join(ARTIFACTS, 'chat-panel-host-operator.png'));
    // The page's clipboard takes text only from a click the user made: the driver's own click is one.
    await recordNotices();
    await userClick('.live__toolbar button[title="Скопировать ссылку для гостей"]');
    await waitFor(() => noticeSeen('Ссылка скопирована'), { what: 'the notice Ссылка скопирована' });
    await press('.live__toolbar button', 'На экран');
    const stage = await waitFor(() => host.findStage(), { what: 'the stage window' });
    await host.switchTo(stage);
    await waitFor(
      () =>
        host.execute("return document.querySelector('.stage-layer.visible .chat-screen .title')?.textContent ?? null"),
      {
        what: 'the chat on the stage',
      },
    );
    assert.equal(await textOf('.chat-screen .title'), TITLE);
    await host.settle();
    windowScreenshot(findWindows('Tarvelo — Сцена')[0], join(ARTIFACTS, 'chat-panel-host-stage.png'));
    await host.switchTo(operator);
  });

  test('a chat of thousands draws only the cards in view, says it holds the newest 5000 and scrolls through them', async () => {
    await press('[aria-label="Разделы чата"] button', 'Эфир');
    await openChat(LONG_TITLE);
    await shows('[data-testid="chat-title"]', LONG_TITLE);
    await shows('[data-testid="chat-held"]', 'Показаны последние 5000 сообщений');
    const drawn = () =>
      host.execute(
        'return [...document.querySelectorAll(\'[data-testid="chat-messages"] [data-message-id]\')].map((c) => Number(c.dataset.messageId))',
      );
    const first = await waitFor(async () => ((await drawn()).length > 0 ? drawn() : null), { what: 'the first cards' });
    assert.ok(first.length < 40, `${first.length} cards drawn`);
    await pageScreenshot('chat-panel-host-thousands.png');
    // Halfway down the list, the cards there are drawn in place of the first.
    await host.execute(`const list = document.querySelector('[data-testid="chat-messages"]');
      list.scrollTop = list.scrollHeight / 2;
      return true;`);
    const middle = Math.max(...first) - 2500;
    const later = await waitFor(
      async () => {
        const ids = await drawn();
        return ids.some((id) => Math.abs(id - middle) < 100) ? ids : null;
      },
      { what: 'the cards halfway down' },
    );
    assert.ok(later.length < 40, `${later.length} cards drawn`);
    await pageScreenshot('chat-panel-host-thousands-scrolled.png');
    await openChat(TITLE);
    await shows('[data-testid="chat-title"]', TITLE);
  });

  test('the PDF, the table and the photo archive are saved through the save dialog', async () => {
    await press('[aria-label="Разделы чата"] button', 'Экспорт');
    await exportThroughDialog('Скачать PDF', 'PDF с перепиской сохранён');
    await exportThroughDialog('Скачать CSV', 'Таблица CSV сохранена');
    await exportThroughDialog('Скачать фото (ZIP)', 'Архив с фотографиями сохранён (1)');
    const saved = (ending) => {
      const names = readdirSync(downloads).filter(
        (n) => n.startsWith(`chat-${chat.publicCode}-`) && n.endsWith(ending),
      );
      assert.equal(names.length, 1, `one ${ending} in ${downloads}`);
      return readFileSync(join(downloads, names[0]));
    };
    assert.equal(saved('.pdf').subarray(0, 5).toString(), '%PDF-');
    assert.ok(saved('.csv').toString('utf8').includes('Горько!'));
    assert.equal(saved('.zip').readUInt32LE(0), 0x04034b50);
  });
});
