import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { startDoubles, TEST_TOKEN } from '../../tests/service-double/doubles.mjs';
import { distDir, launchBrowser } from './support/browser.mjs';
import { openChatPanel, signInContext } from './support/chat-operator.mjs';
import { serveDirectory } from './support/static-server.mjs';
import { until } from './support/until.mjs';

const ARTIFACTS = 'test-results';
const TITLE = 'Юбилей Анны и Ильи';

describe('the chat moderation panel in web mode against the service and push doubles', () => {
  let browser;
  let server;
  let doubles;
  let context;
  let operator;
  let stage;
  let chat;

  const api = (method, path, body, token = TEST_TOKEN) => doubles.ask(method, path, body, { token });
  const guestWrites = async (name, text) =>
    (await api('POST', `/chat/c/${chat.publicCode}/messages`, { name, body: text }, null)).data.id;
  const panel = () => operator.getByTestId('chat-panel');
  const card = (id) => panel().locator(`[data-message-id="${id}"]`);
  const wallRow = (id) => stage.locator(`.chat-screen .row[data-message-id="${id}"]`);
  const badge = (text, timeout = 30000) =>
    panel().getByTestId('chat-connection').filter({ hasText: text }).waitFor({ timeout });
  const tab = (label) =>
    panel().getByRole('navigation', { name: 'Разделы чата' }).getByRole('button', { name: label }).click();
  const filter = (label) => panel().locator('.live__filters button', { hasText: label }).click();
  // Any notice is cleared by the timer of each notice shown before it too (the panel's rule), so a
  // notice may be gone before a wait for it begins: the page keeps the notices it showed since the action.
  const noticeAfter = async (action, text) => {
    await operator.evaluate(() => (window.__notices = []));
    await action();
    await operator.waitForFunction((wanted) => window.__notices.includes(wanted), text);
  };

  before(async () => {
    mkdirSync(ARTIFACTS, { recursive: true });
    server = await serveDirectory(distDir);
    doubles = await startDoubles({ origins: [server.origin] });
    browser = await launchBrowser();
    context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
    await signInContext(context, doubles);
    await context.addInitScript(() => (window.__ran = 0));
    await context.addInitScript(() => {
      window.__notices = [];
      document.addEventListener('DOMContentLoaded', () =>
        new MutationObserver(() => {
          const text = document.querySelector('[data-testid="chat-notice"]')?.textContent.trim();
          if (text && window.__notices.at(-1) !== text) window.__notices.push(text);
        }).observe(document.body, { childList: true, subtree: true, characterData: true }),
      );
    });
    stage = await context.newPage();
    await stage.goto(`${server.origin}/index.html?stage=1`);
    await stage.waitForFunction(() => window.__TARVELO__?.windowKind === 'stage');
    operator = await openChatPanel(context, server.origin, doubles);
  });
  after(async () => {
    await context?.close();
    await browser?.close();
    await server?.close();
    await doubles?.close();
  });

  test('a new chat is created, launched and put on the stage with its invitation', async () => {
    await panel().getByRole('button', { name: 'Создать чат' }).first().click();
    await panel().getByPlaceholder('Например: Юбилей Анны и Ильи').fill(TITLE);
    await panel().getByPlaceholder('Например: Юбилей Анны и Ильи').press('Enter');
    await panel().getByTestId('chat-title').filter({ hasText: TITLE }).waitFor();
    chat = (await api('GET', '/chat')).data.find((c) => c.title === TITLE);
    assert.ok(chat, 'the service holds the new chat');
    await panel().getByRole('button', { name: 'Запустить' }).click();
    await panel().getByTestId('chat-status').filter({ hasText: 'В эфире' }).waitFor();
    await badge('на связи');
    await panel().getByRole('button', { name: 'На экран' }).click();
    await stage.locator('.chat-screen .welcome').waitFor();
    await operator.screenshot({ path: `${ARTIFACTS}/chat-panel-created.png` });
  });

  test('a guest message approved in the panel appears on the stage', async () => {
    await panel().getByRole('button', { name: 'Лента', exact: true }).click();
    await stage.locator('.chat-screen[data-mode="wall"]').waitFor();
    const id = await guestWrites('Аня', 'Горько! 🎉');
    await card(id).waitFor();
    await card(id).getByRole('button', { name: '✓ В ленту' }).click();
    await wallRow(id).waitFor();
    assert.equal(await wallRow(id).locator('.text').textContent(), 'Горько! 🎉');
    await stage.screenshot({ path: `${ARTIFACTS}/chat-panel-stage-wall.png` });
  });

  test('a guest message holding markup and script shows as text in the panel and on the stage, and runs nothing', async () => {
    const markup = '<img src=x onerror="window.__ran=1"><script>window.__ran=2</script><b>жирный</b>';
    const id = await guestWrites('<i>Хакер</i>', markup);
    await card(id).waitFor();
    assert.equal(await card(id).locator('.msg__text').textContent(), markup);
    assert.equal(await card(id).locator('.msg__author').textContent(), '<i>Хакер</i>');
    assert.equal(await card(id).locator('b, i, script, img[src="x"]').count(), 0);
    await card(id).getByRole('button', { name: '✓ Одобрить и на экран' }).click();
    await stage.locator('.chat-screen[data-mode="highlighted_message"]').waitFor();
    assert.ok((await stage.locator('.chat-screen').textContent()).includes('<script>'));
    assert.equal(await operator.evaluate(() => window.__ran), 0);
    assert.equal(await stage.evaluate(() => window.__ran), 0);
  });

  test('a published message is highlighted on the stage', async () => {
    const id = await guestWrites('Илья', 'Спасибо, что пришли!');
    await card(id).getByRole('button', { name: '✓ В ленту' }).click();
    await filter('Опубликованные');
    await card(id).getByRole('button', { name: '★ Крупно на экран' }).click();
    await stage.locator('.chat-screen[data-mode="highlighted_message"]', { hasText: 'Спасибо, что пришли!' }).waitFor();
    await panel().getByTestId('chat-state').filter({ hasText: 'Экран: Выделенное сообщение' }).waitFor();
    await stage.waitForTimeout(800);
    await stage.screenshot({ path: `${ARTIFACTS}/chat-panel-stage-highlight.png` });
    await filter('Ожидают');
  });

  test('a blocked participant can no longer write', async () => {
    await guestWrites('Троль', 'спам');
    await panel().getByRole('button', { name: 'Участники' }).click();
    const window = operator.getByTestId('chat-participants');
    const row = window.locator('li', { hasText: 'Троль' });
    await noticeAfter(() => row.getByRole('button', { name: 'Заблокировать' }).click(), 'Участник заблокирован');
    await row.filter({ hasText: '· заблокирован' }).waitFor();
    await operator.screenshot({ path: `${ARTIFACTS}/chat-panel-participants.png` });
    const refused = await doubles.call(
      'POST',
      `/chat/c/${chat.publicCode}/messages`,
      { name: 'Троль', body: 'ещё' },
      { token: null },
    );
    assert.equal(refused.status, 403);
    await window.getByRole('button', { name: 'Закрыть' }).click();
    await window.waitFor({ state: 'detached' });
  });

  test('with the push service down the poll keeps the panel current, and the socket comes back', async () => {
    await doubles.stopPush();
    await badge('переподключение');
    const id = await guestWrites('Оля', 'Пока сокет лежит');
    // Only the 5 s poll can bring it now.
    await card(id).waitFor();
    await operator.screenshot({ path: `${ARTIFACTS}/chat-panel-polling.png` });
    await doubles.restartPush();
    await badge('на связи');
    const next = await guestWrites('Оля', 'Сокет снова тут');
    await card(next).waitFor();
    await card(next).getByRole('button', { name: '✓ В ленту' }).click();
    await panel().getByRole('button', { name: 'Лента', exact: true }).click();
    await wallRow(next).waitFor({ timeout: 30000 });
  });

  test("the design tab saves the stage's look and the clamped message length", async () => {
    await tab('Оформление');
    await panel().getByLabel('#db2777').click();
    await panel().getByTestId('chat-max-length').fill('5000');
    await noticeAfter(
      () => panel().getByRole('button', { name: 'Сохранить настройки' }).click(),
      'Настройки сохранены — экран обновится сам',
    );
    const saved = (await api('GET', `/chat/${chat.id}`)).data;
    assert.equal(saved.maxMessageLength, 2000);
    assert.equal(saved.theme.primaryColor, '#db2777');
    // The notice comes before the chat is read back, and the field follows what was read.
    await operator.waitForFunction(() => document.querySelector('[data-testid="chat-max-length"]')?.value === '2000');
    await operator.screenshot({ path: `${ARTIFACTS}/chat-panel-design.png` });
    await tab('Экспорт');
    await operator.screenshot({ path: `${ARTIFACTS}/chat-panel-export.png` });
    await tab('Эфир');
  });

  test('a message whose text is no text shows no card, and the note naming it stays while the list is shown', async () => {
    const mistyped = doubles.service.guestMessage(chat.publicCode, { name: 'Гость', body: { text: 'объект' } });
    const fine = await guestWrites('Вера', 'Обычное сообщение');
    await card(fine).waitFor();
    // The list as the service answers it, where the panel names what it leaves out.
    await panel().getByTestId('chat-list').getByRole('button', { name: TITLE }).click();
    await panel()
      .getByTestId('chat-error')
      .filter({ hasText: `сообщение ${mistyped.id} не показано: body` })
      .waitFor();
    assert.equal(await card(mistyped.id).count(), 0);
    await card(fine).waitFor();
    await operator.screenshot({ path: `${ARTIFACTS}/chat-panel-mistyped.png` });
  });

  test('a flood faster than the panel takes in is told once, read from the poll, shown on the wall, and listened to again after', async () => {
    await api('POST', `/chat/${chat.id}?_method=patch`, { moderation: 'off' });
    await panel().getByRole('button', { name: 'Лента', exact: true }).click();
    await stage.locator('.chat-screen[data-mode="wall"]').waitFor();
    const moderationChannel = `private-chat.moderation.${chat.id}`;
    await until(() => doubles.push.subscribers(moderationChannel) === 1, {
      what: 'the panel on the moderation channel',
    });
    await operator.evaluate(() => (window.__notices = []));
    const flood = await doubles.service.guestFlood(chat.publicCode, { perSecond: 3000, seconds: 3 });
    await operator.waitForFunction(() =>
      window.__notices.includes('Сообщения приходят быстрее, чем их можно показать'),
    );
    await wallRow(flood.lastId).waitFor();
    await filter('Опубликованные');
    await card(flood.lastId).waitFor();
    await operator.screenshot({ path: `${ARTIFACTS}/chat-panel-flood.png` });
    await stage.screenshot({ path: `${ARTIFACTS}/chat-panel-flood-stage.png` });
    // The panel left the channel while the flood lasted, and comes back to it once the poll finds the chat quiet.
    assert.ok(
      doubles.push.received.some((f) => f.event === 'pusher:unsubscribe' && f.data?.channel === moderationChannel),
      'the panel left the moderation channel',
    );
    await until(() => doubles.push.subscribers(moderationChannel) === 1, {
      what: 'the panel on the moderation channel again',
    });
    await api('POST', `/chat/${chat.id}?_method=patch`, { moderation: 'manual' });
    await filter('Ожидают');
  });
});
