// Long file work has a worker of its own: while an import copies from a slow source, the short
// commands the pages ask for all the time are answered, the token for a request to the online
// service first of all.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { closeSync, constants, mkdtempSync, openSync, readdirSync, readFileSync, rmSync, writeSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { CONSOLE_READY, Host, waitFor } from './support/host.mjs';

describe('an import from a slow source', () => {
  let root;
  let host;

  before(async () => {
    root = mkdtempSync(join(tmpdir(), 'tarvelo-e2e-'));
    host = await Host.start({ home: root });
    await waitFor(() => host.execute(CONSOLE_READY).catch(() => false), { what: 'the console' });
  });
  after(async () => {
    await host?.stop();
    if (root) rmSync(root, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  });

  test('holds none of the short commands, and ends when its source does', async () => {
    const media = join(host.dataDir, 'media');
    const source = join(root, 'clip.mp4');
    execFileSync('mkfifo', [source]);
    // Opened for reading and writing, the pipe never blocks this test: the program reads these
    // bytes and then waits for more, as a copy from a slow disk does.
    const writer = openSync(source, constants.O_RDWR);
    try {
      writeSync(writer, Buffer.alloc(65536, 1));
      await host.execute(
        `window.__import = null;
         window.__TARVELO_HOST__.invoke('import_media', { sourcePath: arguments[0] })
           .then((value) => (window.__import = { value }), (error) => (window.__import = { error }));
         return true;`,
        source,
      );
      await waitFor(
        () => {
          try {
            return readdirSync(media).some((name) => /^\.clip\.mp4\.[0-9a-f]+\.part$/.test(name));
          } catch {
            return false;
          }
        },
        { what: 'the import under way' },
      );

      for (const command of ['token_get', 'get_device_uid', 'list_installed_games', 'stored_program']) {
        const answer = await host.invoke(command).catch((error) => ({ error: `no answer (${error.message})` }));
        assert.equal(answer.error, undefined, `${command} during the import: ${answer.error}`);
      }
      assert.equal(await host.execute('return window.__import'), null, 'the import ended before its source');

      writeSync(writer, Buffer.alloc(1000, 2));
    } finally {
      closeSync(writer);
    }
    const imported = await waitFor(() => host.execute('return window.__import'), { what: 'the import to end' });
    assert.equal(imported.value, join(media, 'clip.mp4'), `the import: ${JSON.stringify(imported)}`);
    assert.equal(readFileSync(imported.value).length, 65536 + 1000);
  });
});
