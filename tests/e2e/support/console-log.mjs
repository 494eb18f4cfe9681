import { waitFor } from './host.mjs';

/** The console's log as its lines, without their times and repeat counts; the log is opened to read it. */
export async function logLines(host) {
  const read = () => host.execute('return document.querySelector(\'[data-testid="log-text"]\')?.textContent ?? null;');
  if ((await read()) === null)
    await host.execute('document.querySelector(\'[data-testid="log-toggle"]\').click(); return true;');
  return (await read()).split('\n').map((line) => line.replace(/^\[[^\]]*\] /, '').replace(/ ×\d+$/, ''));
}

/** Waits for a line of the log that passes `check`, and gives it. */
export const logShows = (host, check, what) =>
  waitFor(async () => (await logLines(host)).find(check), { what, timeout: 40000 });
