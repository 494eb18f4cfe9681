// A stage page whose main thread never comes back is ended by the program itself and loaded again
// on the operator's current block, without the operator: the audience sees no frozen picture for
// longer than the console's patience.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { Host, waitFor } from './support/host.mjs';

const PROGRAM = {
  id: 'show-hang',
  title: 'Две заставки',
  version: 1,
  defaults: { transitionDurationMs: 0 },
  blocks: [
    { type: 'splash', id: 'h1', title: 'Первая заставка', color: '#1e3a8a' },
    { type: 'splash', id: 'h2', title: 'Вторая заставка', color: '#7c2d12' },
  ],
};
const HOST_LINE = "the stage page's web process was ended at the console's request";
const CONSOLE_LINE =
  'Сцена: страница не отвечала 10 с — её процесс завершён, страница загружается заново с текущим блоком';
// A loaded machine takes its time to start a web process and load a page into it.
const RECOVERY_BUDGET = 90000;

let host;
const operatorDo = (script) => host.execute(script);
const status = () => host.execute('return document.querySelector(\'[data-testid="status-stage"]\').textContent.trim()');
const shownTitle = () =>
  host.execute("return document.querySelector('.stage-layer.visible .stage-heading')?.textContent ?? null");

before(async () => {
  host = await Host.start();
  await waitFor(() => host.consoleReady(), { what: 'the console' });
  await host.reloadWithStorage({ 'tarvelo:program': PROGRAM });
  await operatorDo('document.querySelector(\'[data-testid="stage-button"]\').click(); return true;');
  await waitFor(async () => (await status()) === 'Сцена на связи', { what: 'the stage', timeout: 60000 });
  await operatorDo('document.querySelector(\'[data-testid="primary-action"]\').click(); return true;');
});
after(() => host?.stop());

test('a stage page that stops answering is ended and comes back on the current block by itself', async () => {
  await host.switchToPage('stage');
  await waitFor(async () => (await shownTitle()) === 'Первая заставка', { what: 'the first block on the stage' });
  // The page's own thread spins for ever a moment after this call has answered.
  await host.execute('setTimeout(() => { for (;;); }, 500); return true;');
  await host.switchToPage('operator');
  // The operator steps on meanwhile: the hung page never hears of it.
  await operatorDo('document.querySelector(\'[data-testid="step-next"]\').click(); return true;');
  await waitFor(() => host.output.join('').includes(HOST_LINE), {
    what: 'the program ending the hung page',
    timeout: RECOVERY_BUDGET,
  });
  await waitFor(async () => !(await host.sessionAlive()), { what: 'the driver letting go of the ended page' });
  await host.reattach();
  await waitFor(async () => (await host.switchToPage('stage')) && (await shownTitle()) === 'Вторая заставка', {
    what: 'the current block on the stage loaded again',
    timeout: RECOVERY_BUDGET,
  });
  await host.switchToPage('operator');
  await waitFor(async () => (await status()) === 'Сцена на связи', { what: 'the stage answering again' });
  await operatorDo('document.querySelector(\'[data-testid="log-toggle"]\').click(); return true;');
  const log = await host.execute('return document.querySelector(\'[data-testid="log-text"]\').textContent');
  assert.ok(log.includes(CONSOLE_LINE), `the console's log:\n${log}`);
  assert.equal(host.output.join('').split(HOST_LINE).length - 1, 1, 'the page was ended once');
});
