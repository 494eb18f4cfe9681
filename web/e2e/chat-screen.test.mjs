import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { startDoubles, TEST_TOKEN } from '../../tests/service-double/doubles.mjs';
import { distDir, launchBrowser } from './support/browser.mjs';
import { HARNESS_PAGE } from './support/stage-fixtures.mjs';
import { openStage, showOf } from './support/stage-session.mjs';
import { serveDirectory } from './support/static-server.mjs';
import { until } from './support/until.mjs';

const ARTIFACTS = 'test-results';

describe('the chat screen on the stage in web mode', () => {
  let browser;
  let server;
  let doubles;
  let s;
  let chat;

  const api = (method, path, body, token = TEST_TOKEN) => doubles.ask(method, path, body, { token });

  const guestWrites = async (name, text) =>
    (await api('POST', `/chat/c/${chat.publicCode}/messages`, { name, body: text }, null)).data.id;
  const approve = (id) => api('POST', `/chat/${chat.id}/messages/${id}/approve`);
  const wallRow = (id) => s.stage.locator(`.chat-screen .row[data-message-id="${id}"]`);
  const publicSubscriptions = () =>
    doubles.push.received.filter(
      (f) => f.event === 'pusher:subscribe' && f.data?.channel === `public-chat.${chat.publicCode}`,
    );

  before(async () => {
    mkdirSync(ARTIFACTS, { recursive: true });
    server = await serveDirectory(distDir, {
      '/harness.html': { type: 'text/html; charset=utf-8', body: HARNESS_PAGE },
    });
    doubles = await startDoubles({ origins: [server.origin] });
    browser = await launchBrowser();
    chat = (await api('POST', '/chat', { title: 'Юбилей Анны и Ильи', moderation: 'manual' })).data;
    await api('POST', `/chat/${chat.id}?_method=patch`, { welcome_message: 'Пишите тёплые слова' });
    await api('POST', `/chat/${chat.id}/status`, { status: 'live' });
    s = await openStage(browser, server.origin, {
      initScript: `window.__TARVELO_CHAT_CFG__ = ${JSON.stringify(doubles.chatConfig)};`,
    });
    const block = { type: 'chat', id: 'c', title: 'Чат', chatSessionId: chat.id, publicCode: chat.publicCode };
    await s.sync(showOf([block]), 0, { apiBase: doubles.service.apiBase });
    await s.stage.locator('.chat-screen .title').waitFor();
    await until(() => publicSubscriptions().length === 1, { what: 'the stage subscribed the public channel' });
  });
  after(async () => {
    await s?.context.close();
    await browser?.close();
    await server?.close();
    await doubles?.close();
  });

  // Entry animations finish before a screenshot is taken.
  const settle = () => s.stage.waitForTimeout(800);

  test('a new chat invites the audience with its QR code and link', async () => {
    const invitation = s.stage.locator('.chat-screen .welcome');
    await invitation.waitFor();
    await invitation.locator('.qr-image.shown').waitFor();
    const text = await invitation.textContent();
    for (const line of [
      'Живой чат с залом',
      'Пишите тёплые слова',
      'Наведите камеру телефона на QR-код',
      `chat.tarvelo.example/c/${chat.publicCode}`,
    ])
      assert.ok(text.includes(line), line);
    await settle();
    await s.stage.screenshot({ path: `${ARTIFACTS}/chat-screen-invitation.png` });
  });

  test('a guest message approved through the service appears on the stage', async () => {
    await api('POST', `/chat/${chat.id}/screen/wall`);
    await s.stage.locator('.chat-screen[data-mode="wall"]').waitFor();
    const id = await guestWrites('Аня', 'Горько! 🎉');
    await approve(id);
    // The approval reaches the stage's wall.
    await wallRow(id).waitFor();
    assert.equal(await wallRow(id).locator('.author').textContent(), 'Аня');
    assert.equal(await wallRow(id).locator('.text').textContent(), 'Горько! 🎉');
    await settle();
    await s.stage.screenshot({ path: `${ARTIFACTS}/chat-screen-wall.png` });
  });

  test('a message holding markup and script shows as text and runs nothing', async () => {
    const hostile = `<img src=x onerror="window.__pwned='img'"><script>window.__pwned='script'</script><a href="javascript:window.__pwned='link'">жми</a>`;
    const id = await guestWrites('<b>Гость</b>', hostile);
    await approve(id);
    await wallRow(id).waitFor();
    assert.equal(await wallRow(id).locator('.text').textContent(), hostile);
    assert.equal(await wallRow(id).locator('.author').textContent(), '<b>Гость</b>');
    assert.equal(await wallRow(id).locator('img, script, a, b').count(), 0);
    assert.equal(await s.stage.evaluate(() => window.__pwned), undefined);
  });

  test('with the socket killed the poll still brings messages, and the socket comes back', async () => {
    assert.equal(doubles.push.dropConnections(), 1);
    const id = await guestWrites('Илья', 'Пока сокета нет');
    await approve(id);
    await wallRow(id).waitFor();
    await until(() => publicSubscriptions().length === 2, { what: 'the stage subscribed again after the drop' });
    const next = await guestWrites('Илья', 'Сокет снова на связи');
    await approve(next);
    await wallRow(next).waitFor();
  });

  test('the operator highlights a message and the stage shows it large', async () => {
    const id = await guestWrites('Маша', 'Любим вас!');
    await api('POST', `/chat/${chat.id}/messages/${id}/approve-show`);
    await s.stage.locator(`.chat-screen .single[data-message-id="${id}"]`).waitFor();
    assert.equal(await s.stage.locator('.chat-screen .single .text').textContent(), 'Любим вас!');
    await settle();
    await s.stage.screenshot({ path: `${ARTIFACTS}/chat-screen-highlight.png` });
  });

  test('a long wall shows the newest 30, the newest at the bottom, scrolled to the end', async () => {
    await api('POST', `/chat/${chat.id}/screen/wall`);
    let last;
    for (let n = 1; n <= 35; n += 1) {
      last = await guestWrites(`Гость ${n}`, `Поздравление номер ${n}`);
      await approve(last);
    }
    await wallRow(last).waitFor();
    await settle();
    const wall = await s.stage.evaluate(() => {
      const feed = document.querySelector('.chat-screen .feed');
      const rows = [...feed.querySelectorAll('.row .text')].map((t) => t.textContent);
      return { rows, gap: feed.scrollHeight - feed.clientHeight - feed.scrollTop };
    });
    assert.equal(wall.rows.length, 30);
    assert.equal(wall.rows.at(-1), 'Поздравление номер 35');
    assert.ok(wall.gap <= 1, `the feed is ${wall.gap}px short of its end`);
  });

  test('finishing the chat turns the stage to the closing screen', async () => {
    await api('POST', `/chat/${chat.id}/status`, { status: 'finished' });
    await s.stage.locator('.chat-screen', { hasText: 'Было здорово!' }).waitFor();
    await s.stage.locator('.chat-screen .site-qr.shown').waitFor();
    await settle();
    await s.stage.screenshot({ path: `${ARTIFACTS}/chat-screen-closing.png` });
  });
});
