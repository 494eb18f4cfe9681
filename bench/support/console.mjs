// The real program with a program of the benchmark's own in its console, and its stage opened.
import { Host, waitFor } from '../../tests/e2e/support/host.mjs';
import { renderPathMeasured } from './render-path.mjs';

/**
 * Folders as the program leaves them after its first start on this display. That start measures
 * the render paths while its console is already up on WebKit's own choice, and only windows made
 * later take the measured one: an operator's every later start is the one worth measuring.
 */
export async function firstStartFolders(options = {}) {
  const first = await Host.start(options);
  try {
    await renderPathMeasured(first);
  } finally {
    await first.stop();
  }
  return first.root;
}

/** Starts the program as an operator meets it on any start but the first. */
export async function startAfterFirst(options = {}) {
  return Host.start({ ...options, home: await firstStartFolders(options) });
}

/** Starts the program as on any start but the first, and loads `program` into the console. */
export async function startConsoleWith(binary, program) {
  const host = await startAfterFirst({ program: binary });
  try {
    await waitFor(() => host.consoleReady(), { what: 'the console' });
    await host.reloadWithStorage({ 'tarvelo:program': program });
    return host;
  } catch (error) {
    await host.stop();
    throw error;
  }
}

/** Opens the stage from the title bar and waits until the console hears its heartbeat. */
export async function openStage(host) {
  await host.execute('document.querySelector(\'[data-testid="stage-button"]\').click(); return true;');
  const status = () =>
    host.execute('return document.querySelector(\'[data-testid="status-stage"]\').textContent.trim()');
  await waitFor(async () => (await status()) === 'Сцена на связи', { what: 'the stage', timeout: 30000 });
}
