import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { sendCloseRequest } from './support/close-request.mjs';
import { Host, waitFor } from './support/host.mjs';
import { findWindows, windowGeometry } from './support/x11.mjs';

const STAGE_TITLE = 'Tarvelo — Сцена';
const DENIED = 'Доступ запрещён: операция доступна только окну оператора';

describe('the stage window', () => {
  let host;
  let operator;

  const closedCount = () => host.execute('return window.__stageClosed');
  // The driver may still list a stage page that is gone, so the live one is found by asking it.
  const switchToStage = () =>
    waitFor(
      async () => {
        for (const handle of await host.handles()) {
          if (handle === operator) continue;
          const kind = await host
            .switchTo(handle)
            .then(() => host.execute('return window.__TARVELO__ ? window.__TARVELO__.windowKind : null'))
            .catch(() => null);
          if (kind === 'stage') return true;
        }
        return false;
      },
      { what: 'the stage page' },
    );

  async function expectClosedCount(count) {
    await waitFor(async () => (await closedCount()) === count, { what: `"stage-closed" number ${count}` });
    await sleep(500);
    assert.equal(await closedCount(), count, '"stage-closed" came more than once');
    assert.deepEqual(findWindows(STAGE_TITLE), []);
    assert.deepEqual(await host.invoke('is_stage_open'), { value: false });
  }

  before(async () => {
    host = await Host.start();
    operator = await host.currentHandle();
    await host.execute(`
      window.__stageClosed = 0;
      window.__TARVELO_HOST__.listen('stage-closed', (message) => {
        if (message.payload === null) window.__stageClosed += 1;
      });`);
  });
  after(async () => {
    await host?.stop();
  });

  test('opens once at its size and a second open leaves its page as it is', async () => {
    assert.deepEqual(await host.invoke('open_stage_window'), { value: null });
    const [id] = await waitFor(() => findWindows(STAGE_TITLE).length && findWindows(STAGE_TITLE), {
      what: 'the stage window',
    });
    const geometry = windowGeometry(id);
    assert.deepEqual([geometry.WIDTH, geometry.HEIGHT], [1920, 1080]);
    await switchToStage();
    assert.match(await host.url(), /^tarvelo:\/\/localhost\/index\.html\?stage=1$/);
    await host.execute('window.__loadedOnce = true');

    await host.switchTo(operator);
    assert.deepEqual(await host.invoke('open_stage_window'), { value: null });
    assert.deepEqual(await host.invoke('is_stage_open'), { value: true });
    assert.equal(findWindows(STAGE_TITLE).length, 1);
    assert.equal((await host.handles()).length, 2);
    await switchToStage();
    assert.equal(await host.execute('return window.__loadedOnce === true'), true, 'the stage page was reloaded');
  });

  test('the stage page reaches the unguarded commands only', async () => {
    assert.deepEqual(await host.invoke('is_stage_open'), { value: true });
    assert.deepEqual(await host.invoke('get_device_uid'), { error: DENIED });
    assert.deepEqual(await host.invoke('import_media', { sourcePath: '/etc/hostname' }), { error: DENIED });
    assert.deepEqual(await host.invoke('dialog_open', { multiple: false, filters: [] }), {
      error: 'Команда «dialog_open» недоступна этому окну',
    });
    assert.deepEqual(await host.invoke('fs_read_file', { path: '/etc/hostname' }), {
      error: 'Команда «fs_read_file» недоступна этому окну',
    });
    await host.switchTo(operator);
  });

  test("the window manager's close request closes it and the operator hears it once", async () => {
    sendCloseRequest(findWindows(STAGE_TITLE)[0]);
    await expectClosedCount(1);
  });

  test('the stage page can close its own window, heard once again', async () => {
    await host.invoke('open_stage_window');
    await switchToStage();
    // The page goes with its window, so its own call cannot be awaited from here; it is made a
    // moment later, once the driver has its answer to this script.
    await host.execute("setTimeout(() => window.__TARVELO_HOST__.invoke('close_stage_window'), 300); return true;");
    await host.switchTo(operator);
    await expectClosedCount(2);
  });

  test('close_stage_window from the operator closes a fresh stage, heard once more', async () => {
    await host.switchTo(operator);
    await host.invoke('open_stage_window');
    await waitFor(() => findWindows(STAGE_TITLE).length === 1, { what: 'the stage window' });
    assert.deepEqual(await host.invoke('close_stage_window'), { value: null });
    await expectClosedCount(3);
    assert.deepEqual(await host.invoke('close_stage_window'), { value: null });
  });
});
