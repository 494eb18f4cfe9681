// The chat screen on the stage in the desktop host: the service and push doubles on loopback, the
// page in WebKitGTK under the program's content security policy.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { startDoubles } from '../service-double/doubles.mjs';
import { e2eBinary } from './support/game-packages.mjs';
import { Host, waitFor } from './support/host.mjs';
import { findWindows, windowScreenshot } from './support/x11.mjs';

const STAGE_TITLE = 'Tarvelo — Сцена';
const ARTIFACTS = fileURLToPath(new URL('../../test-results/', import.meta.url));

const sync = (show, index, apiBase) => ({
  command: 'tarvelo:showLoaded',
  payload: {
    showId: show.id,
    title: show.title,
    show,
    index,
    phase: 'active',
    mediaPaths: {},
    emergencySplash: { mediaId: '', kind: '', loop: true, title: 'Техническая пауза', subtitle: 'Скоро продолжим' },
    overlay: 'none',
    apiBase,
    renderProfile: 'auto',
  },
});

describe('the chat screen on the stage in the desktop host', () => {
  let host;
  let doubles;
  let operator;
  let stage;
  let chat;

  const api = (...args) => doubles.ask(...args);

  before(async () => {
    doubles = await startDoubles();
    chat = (await api('POST', '/chat', { title: 'Юбилей Анны и Ильи', moderation: 'manual' })).data;
    await api('POST', `/chat/${chat.id}/status`, { status: 'live' });
    await api('POST', `/chat/${chat.id}/screen/wall`);
    // The test build admits the doubles' origins to the pages' policy, as a release build never does.
    const serviceOrigin = new URL(doubles.service.apiBase).origin;
    const push = `${doubles.chatConfig.host}:${doubles.chatConfig.port}`;
    host = await Host.start({
      program: e2eBinary,
      env: { TARVELO_SERVICE_ORIGIN: serviceOrigin, TARVELO_TEST_LOOPBACK_ORIGINS: `ws://${push} http://${push}` },
    });
    operator = await host.currentHandle();
    const pause = {
      id: 'show-wait',
      title: 'Ожидание',
      version: 1,
      blocks: [{ type: 'pause', id: 'p', label: 'Скоро начнём' }],
    };
    await host.execute(
      `const [first] = arguments;
       const bridge = window.__TARVELO_HOST__;
       bridge.listen('tarvelo://stage-command', ({ payload: message }) => {
         if (message.command === 'tarvelo:syncRequest') bridge.emit('tarvelo://stage-command', first);
       });`,
      sync(pause, 0, ''),
    );
    assert.deepEqual(await host.invoke('open_stage_window'), { value: null });
    stage = await waitFor(() => host.findStage(), { what: 'the stage page' });
    // The stage reads the push settings when a chat screen is mounted: point it at the double first.
    await host.execute('window.__TARVELO_CHAT_CFG__ = arguments[0]; return true;', doubles.chatConfig);
    await host.switchTo(operator);
    // A step to another index, so the stage moves off the pause it shows.
    const chatBlock = { type: 'chat', id: 'c', title: 'Чат', chatSessionId: chat.id, publicCode: chat.publicCode };
    const show = { id: 'show-chat', title: 'Чат', version: 1, blocks: [...pause.blocks, chatBlock] };
    await host.execute(
      "window.__TARVELO_HOST__.emit('tarvelo://stage-command', arguments[0]); return true;",
      sync(show, 1, doubles.service.apiBase),
    );
    await host.switchTo(stage);
    mkdirSync(ARTIFACTS, { recursive: true });
  });
  after(async () => {
    await host?.stop();
    await doubles?.close();
  });

  test('an approved guest message reaches the stage over the push service', async () => {
    await waitFor(() => host.execute("return !!document.querySelector('.stage-layer.visible .chat-screen .title')"), {
      what: 'the chat screen',
    });
    await waitFor(() => doubles.push.subscribers(`public-chat.${chat.publicCode}`) === 1, {
      what: 'the stage on the public channel',
    });
    const guest = await api(
      'POST',
      `/chat/c/${chat.publicCode}/messages`,
      { name: 'Аня', body: 'Горько!' },
      { token: null },
    );
    await api('POST', `/chat/${chat.id}/messages/${guest.data.id}/approve`);
    const row = `.chat-screen .row[data-message-id="${guest.data.id}"] .text`;
    await waitFor(() => host.execute(`return document.querySelector('${row}')?.textContent ?? null`), {
      what: 'the message on the stage',
    });
    await host.settle(800);
    windowScreenshot(findWindows(STAGE_TITLE)[0], join(ARTIFACTS, 'chat-stage-host.png'));
    assert.equal(await host.execute(`return document.querySelector('${row}').textContent`), 'Горько!');
  });
});
