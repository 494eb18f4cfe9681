import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { sendCloseRequest } from './support/close-request.mjs';
import { Host, waitFor } from './support/host.mjs';

// The save dialog is titled with the application's name; the program's hidden leader window
// bears that name too, so only shown windows count.
function findDialog() {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Tarvelo$'], { encoding: 'utf8' }).split('\n')[0];
  } catch {
    return null;
  }
}

const startSave = `
  window.__saved = undefined;
  window.__TARVELO_HOST__.invoke('save_export_file', arguments[0])
    .then((value) => { window.__saved = { value }; }, (error) => { window.__saved = { error }; });`;

describe('saving an export file', () => {
  let host;
  let downloads;

  before(async () => {
    const root = mkdtempSync(join(tmpdir(), 'tarvelo-e2e-'));
    downloads = join(root, 'Загрузки');
    mkdirSync(downloads);
    mkdirSync(join(root, 'config'));
    writeFileSync(join(root, 'config', 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${downloads}"\n`);
    host = await Host.start({ home: root });
  });
  after(async () => {
    await host?.stop();
  });

  const saved = () => waitFor(() => host.execute('return window.__saved'), { what: 'the save to answer' });
  const dialog = () => waitFor(findDialog, { what: 'the save dialog' });

  test('commands are answered while the dialog is open, and cancelling saves nothing', async () => {
    await host.execute(startSave, { filename: 'chat.csv', dataB64: 'YWJj' });
    const id = await dialog();
    assert.deepEqual(await host.invoke('is_stage_open'), { value: false });
    assert.equal(await host.execute('return window.__saved'), null);
    sendCloseRequest(id);
    assert.deepEqual(await saved(), { value: null });
  });

  test('the offered name, without separators, is saved into the Downloads folder', async () => {
    await host.execute(startSave, { filename: '../chat-AB12.csv', dataB64: 'YWJj', filterName: 'CSV', filterExt: 'csv' });
    const id = await dialog();
    // No window manager runs, so the dialog is given the keyboard directly.
    execFileSync('xdotool', ['windowfocus', '--sync', id]);
    execFileSync('xdotool', ['key', 'Return']);
    const target = join(downloads, '..chat-AB12.csv');
    assert.deepEqual(await saved(), { value: target });
    assert.equal(readFileSync(target, 'utf8'), 'abc');
    assert.equal(existsSync(join(downloads, '..', 'chat-AB12.csv')), false);
  });
});
