// The diagnostics report in the real program: graphics and memory come from the host, since the
// web view masks WebGL's names and tells no memory; only the operator window may ask for them.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { Host, waitFor } from './support/host.mjs';

describe('the stage diagnostics in the desktop program', () => {
  let host;
  let operator;

  before(async () => {
    host = await Host.start();
    await host.waitForPage();
    operator = await host.currentHandle();
  });
  after(async () => {
    await host?.stop();
  });

  test('the report names the display GL, the machine memory and the web processes', async () => {
    const { value, error } = await host.invoke('machine_info');
    assert.equal(error, undefined);
    assert.ok(value.gpu_renderer.length > 0, JSON.stringify(value));
    assert.ok(value.memory_mb > 0 && value.web_memory_mb > 0, JSON.stringify(value));

    await host.execute('document.querySelector(\'[data-testid="log-toggle"]\').click(); return true;');
    await waitFor(() => host.execute('return !!document.querySelector(\'[data-testid="log-panel"]\')'), {
      what: 'the log',
    });
    await host.execute(
      `[...document.querySelectorAll('[data-testid="log-panel"] button')].find((b) => b.textContent.trim() === 'Диагностика').click(); return true;`,
    );
    const text = await waitFor(
      async () => {
        const log = await host.execute('return document.querySelector(\'[data-testid="log-text"]\').textContent');
        return /Память JS: ≈ \d+ МБ/.test(log) ? log : null;
      },
      { what: 'the diagnostics report', timeout: 30000 },
    );
    assert.ok(text.includes(`GPU: ${value.gpu_renderer}`), text);
    assert.doesNotMatch(text, /Apple GPU|ОЗУ: н\/д/);
    assert.match(text, /CPU: \d+ яд(ро|ра|ер), ОЗУ: [\d.]+ ГБ/);
    const software = /llvmpipe|softpipe|software/i.test(value.gpu_renderer);
    assert.equal(text.includes('Внимание: похоже на программный рендеринг'), software);
  });

  test('the stage window may not ask for the machine', async () => {
    assert.deepEqual(await host.invoke('open_stage_window'), { value: null });
    const stage = await waitFor(() => host.findStage(), { what: 'the stage page' });
    await host.switchTo(stage);
    assert.deepEqual(await host.invoke('machine_info'), {
      error: 'Доступ запрещён: операция доступна только окну оператора',
    });
    await host.switchTo(operator);
  });
});
