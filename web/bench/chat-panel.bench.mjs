// The chat moderation panel with 2,000 messages, in headless Chromium against the service and push
// doubles, each figure against a reference from the same run:
// - selecting a chat of 2,000 pending messages (three requests, sorting, the cards in view drawn), against
//   selecting an empty chat (the requests alone) and against 2,000 bare rows of the same texts put
//   into the page by hand;
// - 2,000 guest messages pushed one by one onto the moderation channel until all are counted, against
//   the same 2,000 events reaching a bare WebSocket in the same page.
import { startDoubles, TEST_TOKEN } from '../../tests/service-double/doubles.mjs';
import { distDir, launchBrowser } from '../e2e/support/browser.mjs';
import { openChatPanel, signInContext } from '../e2e/support/chat-operator.mjs';
import { serveDirectory } from '../e2e/support/static-server.mjs';

const COUNT = 2000;
const ROUNDS = 5;
const TEXTS = [
  'Горько!',
  'Дорогие Анна и Илья, поздравляем вас с этим замечательным днём! Пусть в вашем доме всегда будет тепло.',
  'Спасибо за праздник',
  'Пусть каждый год будет лучше предыдущего.\nЛюбим вас!',
];

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const server = await serveDirectory(distDir);
const doubles = await startDoubles({ origins: [server.origin] });
const browser = await launchBrowser();
const api = (method, path, body) => doubles.ask(method, path, body, { token: TEST_TOKEN });

async function liveChat(title) {
  const chat = (await api('POST', '/chat', { title, moderation: 'manual' })).data;
  await api('POST', `/chat/${chat.id}/status`, { status: 'live' });
  return chat;
}

const writeAll = (chat) => {
  for (let i = 0; i < COUNT; i += 1)
    doubles.service.guestMessage(chat.publicCode, { name: `Гость ${i % 37}`, body: TEXTS[i % TEXTS.length] });
};

try {
  const empty = await liveChat('Пустой');
  const full = await liveChat('Две тысячи');
  writeAll(full);
  const stream = await liveChat('Поток');

  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  await signInContext(context, doubles, { extraStorage: { 'tarvelo.chat.onboarded.v1': '1' } });
  const page = await openChatPanel(context, server.origin, doubles);
  await page.getByTestId('chat-list').getByRole('button').first().waitFor();

  /** Milliseconds from the click on a chat until its title and `count` cards are drawn. */
  const select = (title, count) =>
    page.evaluate(
      async ([title, count]) => {
        const drawn = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
        const start = performance.now();
        [...document.querySelectorAll('[data-testid="chat-list"] button')]
          .find((b) => b.textContent.includes(title))
          .click();
        while (
          document.querySelector('[data-testid="chat-title"]')?.textContent !== title ||
          (document.querySelector('.live__count')?.textContent ?? '0') !== String(count) ||
          (count > 0 && !document.querySelector('[data-message-id]'))
        )
          await drawn();
        await drawn();
        return performance.now() - start;
      },
      [title, count],
    );

  /** Milliseconds to put 2,000 rows of author and text into the page and draw them. */
  const bareRows = () =>
    page.evaluate(
      async ([count, texts]) => {
        const start = performance.now();
        const list = document.createElement('div');
        for (let i = 0; i < count; i += 1) {
          const row = document.createElement('article');
          const author = document.createElement('b');
          author.textContent = `Гость ${i % 37}`;
          const text = document.createElement('p');
          text.textContent = texts[i % texts.length];
          row.append(author, text);
          list.append(row);
        }
        document.body.append(list);
        void list.offsetHeight;
        await new Promise((resolve) => requestAnimationFrame(() => resolve()));
        const ms = performance.now() - start;
        list.remove();
        return ms;
      },
      [COUNT, TEXTS],
    );

  await select(full.title, COUNT);
  await select(empty.title, 0);
  const selects = { empty: [], full: [], bare: [] };
  for (let round = 0; round < ROUNDS; round += 1) {
    selects.full.push(await select(full.title, COUNT));
    selects.empty.push(await select(empty.title, 0));
    selects.bare.push(await bareRows());
  }

  // Pushed one by one: the panel follows the stream chat's moderation channel.
  await select(stream.title, 0);
  await page.getByTestId('chat-connection').filter({ hasText: 'на связи' }).waitFor({ timeout: 15000 });
  const pushedStart = performance.now();
  writeAll(stream);
  await page.waitForFunction((count) => document.querySelector('.live__count')?.textContent === String(count), COUNT, {
    polling: 'raf',
    timeout: 120000,
  });
  const pushed = performance.now() - pushedStart;

  // The same number of events to a bare socket on a public channel of the same push service.
  const { host, port, key } = doubles.chatConfig;
  await page.evaluate(
    ([url, channel]) =>
      new Promise((resolve) => {
        window.__bare = 0;
        const socket = new WebSocket(url);
        socket.onmessage = (event) => {
          const frame = JSON.parse(event.data);
          if (frame.event === 'pusher:connection_established')
            socket.send(JSON.stringify({ event: 'pusher:subscribe', data: { channel } }));
          if (frame.event === 'pusher_internal:subscription_succeeded') resolve();
          if (frame.event === 'MessageCreated') window.__bare += 1;
        };
      }),
    [`ws://${host}:${port}/app/${key}?protocol=7`, 'public-chat.bare'],
  );
  const bareStart = performance.now();
  for (let i = 0; i < COUNT; i += 1)
    doubles.push.trigger('public-chat.bare', 'MessageCreated', {
      message: { id: i + 1, status: 'pending', body: TEXTS[i % TEXTS.length] },
    });
  await page.waitForFunction((count) => window.__bare === count, COUNT, { polling: 'raf', timeout: 120000 });
  const bareSocket = performance.now() - bareStart;

  const row = (name, ms, reference, referenceName) =>
    console.log(
      `${name.padEnd(46)} ${ms.toFixed(1).padStart(8)} ms  ${(ms / reference).toFixed(2).padStart(7)} x ${referenceName}`,
    );
  const emptyMs = median(selects.empty);
  const bareMs = median(selects.bare);
  console.log(`${'select an empty chat (reference)'.padEnd(46)} ${emptyMs.toFixed(1).padStart(8)} ms`);
  console.log(`${'2,000 bare rows drawn (reference)'.padEnd(46)} ${bareMs.toFixed(1).padStart(8)} ms`);
  row('select a chat of 2,000 messages', median(selects.full), emptyMs, 'the empty chat');
  row('select a chat of 2,000 messages', median(selects.full), bareMs, 'the bare rows');
  console.log(`${'2,000 events to a bare socket (reference)'.padEnd(46)} ${bareSocket.toFixed(1).padStart(8)} ms`);
  row('2,000 pushed messages handled and counted', pushed, bareSocket, 'the bare socket');
  await context.close();
} finally {
  await browser.close();
  await server.close();
  await doubles.close();
}
