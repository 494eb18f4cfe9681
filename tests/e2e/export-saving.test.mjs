import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { sendCloseRequest } from './support/close-request.mjs';
import { homeWithDownloads, startSave } from './support/downloads.mjs';
import { Host, waitFor } from './support/host.mjs';
import { findFileDialog, saveThroughDialog } from './support/x11.mjs';

describe('saving an export file', () => {
  let host;
  let downloads;

  before(async () => {
    const home = homeWithDownloads();
    downloads = home.downloads;
    host = await Host.start({ home: home.root });
  });
  after(async () => {
    await host?.stop();
  });

  const answer = () => host.execute('return window.__saved');
  const saved = () => waitFor(answer, { what: 'the save to answer' });
  const dialog = () => waitFor(findFileDialog, { what: 'the save dialog' });

  test('commands are answered while the dialog is open, and cancelling saves nothing', async () => {
    await host.execute(startSave, { filename: 'chat.csv', dataB64: 'YWJj' });
    const id = await dialog();
    assert.deepEqual(await host.invoke('is_stage_open'), { value: false });
    assert.equal(await host.execute('return window.__saved'), null);
    sendCloseRequest(id);
    assert.deepEqual(await saved(), { value: null });
  });

  test('the offered name, without separators, is saved into the Downloads folder', async () => {
    await host.execute(startSave, {
      filename: '../chat-AB12.csv',
      dataB64: 'YWJj',
      filterName: 'CSV',
      filterExt: 'csv',
    });
    const target = join(downloads, '..chat-AB12.csv');
    assert.deepEqual(await saveThroughDialog(answer, { what: 'the save to answer' }), { value: target });
    assert.equal(readFileSync(target, 'utf8'), 'abc');
    assert.equal(existsSync(join(downloads, '..', 'chat-AB12.csv')), false);
  });
});
