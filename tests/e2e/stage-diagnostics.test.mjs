// The diagnostics report in the real program: graphics and memory come from the host, since the
// web view masks WebGL's names and tells no memory; only the operator window may ask for them.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { after, before, describe, test } from 'node:test';
import { Host, waitFor } from './support/host.mjs';
import { webProcesses } from './support/processes.mjs';

/** A process's resident memory in MiB, as the kernel counts it; 0 once it is gone. */
function residentMib(pid) {
  try {
    return Number(/^VmRSS:\s+(\d+) kB$/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0) / 1024;
  } catch {
    return 0;
  }
}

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

  test("the report names the display GL, the machine memory and the console's own process", async () => {
    const { value, error } = await host.invoke('machine_info');
    assert.equal(error, undefined);
    assert.ok(value.gpu_renderer.length > 0, JSON.stringify(value));
    assert.ok(value.memory_mb > 0 && value.console_memory_mb > 0, JSON.stringify(value));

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
        return /Память консоли: ≈ \d+ МБ/.test(log) ? log : null;
      },
      { what: 'the diagnostics report', timeout: 30000 },
    );
    assert.ok(text.includes(`GPU: ${value.gpu_renderer}`), text);
    assert.doesNotMatch(text, /Apple GPU|ОЗУ: н\/д/);
    assert.match(text, /CPU: \d+ яд(ро|ра|ер), ОЗУ: [\d.]+ ГБ/);
    const software = /llvmpipe|softpipe|software/i.test(value.gpu_renderer);
    assert.equal(text.includes('Внимание: похоже на программный рендеринг'), software);
  });

  test("the console's memory is its own process's: a stage and a browser that open add nothing, what it holds does", async () => {
    const reading = async () => (await host.invoke('machine_info')).value.console_memory_mb;
    const site = createServer((request, response) => response.end('<p>Другая страница</p>'));
    await new Promise((resolve) => site.listen(0, '127.0.0.1', resolve));
    try {
      const known = new Set(webProcesses(host.driver.pid));
      const before = await reading();
      assert.ok(before > 0, String(before));

      assert.deepEqual(await host.invoke('open_stage_window'), { value: null });
      await waitFor(() => host.findStage(), { what: 'the stage page' });
      await host.switchTo(operator);
      const url = `http://127.0.0.1:${site.address().port}/`;
      await host.invoke('browser_open', { parent: 'operator', url, x: 0, y: 40, width: 400, height: 300 });
      await waitFor(async () => (await host.invoke('browser_url', { parent: 'operator' })).value === url, {
        what: 'the browser panel',
      });
      const opened = webProcesses(host.driver.pid).filter((pid) => !known.has(pid));
      assert.ok(opened.length >= 2, `the stage and the browser run in processes of their own: ${opened}`);
      // Had the reading counted them, it would have grown by what they hold; the console's own
      // memory moves by far less meanwhile.
      const held = opened.map(residentMib);
      const after = await reading();
      const added = held.reduce((sum, mib) => sum + mib, 0);
      assert.ok(after - before < added / 2, `${before} МБ, then ${after} МБ; the new processes hold ${held} МБ`);

      // What the console's own page takes is read.
      await host.execute('window.__ballast = new Uint8Array(256 * 1024 * 1024).fill(7); return true;');
      await waitFor(async () => (await reading()) >= after + 200, { what: "the console's own memory grown" });
      await host.execute('delete window.__ballast; return true;');
    } finally {
      await host.invoke('browser_close', { parent: 'operator' }).catch(() => {});
      site.close();
    }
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
