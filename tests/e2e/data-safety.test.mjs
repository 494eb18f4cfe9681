// What a kill, a full disk or damaged storage leaves of the operator's data: nothing half-made that
// no running copy owns, no save lost without a word, no store that stays broken.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import {
  constants,
  existsSync,
  mkdirSync,
  mkdtempSync,
  openSync,
  readdirSync,
  readFileSync,
  rmSync,
  writeFileSync,
  writeSync,
  closeSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { logLines, logShows } from './support/console-log.mjs';
import { Host, waitFor } from './support/host.mjs';
import { descendants } from './support/processes.mjs';
import { windowScreenshot } from './support/x11.mjs';

const ARTIFACTS = fileURLToPath(new URL('../../test-results/', import.meta.url));
const DATA = 'app.tarvelo.desktop';
const WEB_STORAGE = 'app.tarvelo.desktop.webview';

function filesUnder(folder) {
  try {
    return readdirSync(folder, { recursive: true }).map(String);
  } catch {
    return [];
  }
}

function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch (error) {
    return error.code === 'EPERM';
  }
}

/** Holds `path` (a file or a folder) the way a running copy of the program holds its work, until `release`. */
async function holdAsAnotherCopy(path) {
  const holder = spawn('flock', ['--exclusive', path, 'sh', '-c', 'echo held; exec cat'], {
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  let said = '';
  holder.stdout.on('data', (chunk) => (said += chunk));
  await waitFor(() => said.includes('held'), { what: `a hold on ${path}` });
  return {
    release: () =>
      new Promise((resolve) => {
        holder.once('exit', resolve);
        holder.stdin.end();
      }),
  };
}

async function consoleReady(host) {
  await waitFor(() => host.consoleReady(), {
    what: 'the console',
    timeout: 60000,
  });
}

/** Types `text` into the field `testId` and presses Enter there, on the key event the field listens to. */
const enterText = (host, testId, text, keyEvent) =>
  host.execute(
    `const field = document.querySelector('[data-testid="' + arguments[0] + '"]');
     field.value = arguments[1];
     field.dispatchEvent(new Event('input', { bubbles: true }));
     field.dispatchEvent(new KeyboardEvent(arguments[2], { key: 'Enter', bubbles: true }));
     return true;`,
    testId,
    text,
    keyEvent,
  );

async function renameProgram(host, title) {
  await host.execute('document.querySelector(\'[data-testid="open-builder"]\')?.click(); return true;');
  await waitFor(() => host.execute('return !!document.querySelector(\'[data-testid="program-title"]\')'), {
    what: 'the builder',
  });
  await enterText(host, 'program-title', title, 'keyup');
}

describe('what a kill, a full disk or damaged storage leaves', () => {
  const hosts = [];
  const roots = [];
  const mounts = [];
  const start = async (root, options = {}) => {
    const host = await Host.start({ home: root, ...options });
    hosts.push(host);
    await consoleReady(host);
    return host;
  };
  const freshRoot = () => {
    const root = mkdtempSync(join(tmpdir(), 'tarvelo-e2e-'));
    roots.push(root);
    return root;
  };

  after(async () => {
    for (const host of hosts) await host.stop();
    for (const mount of mounts) execFileSync('umount', ['-l', mount]);
    for (const root of roots) rmSync(root, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  });

  test('a killed import leaves nothing after the next start, and only what a running copy holds stays', async () => {
    const root = freshRoot();
    const data = join(root, 'data', DATA);
    // A staging folder named after a live process (pid 1) that no one holds, and one a running copy holds.
    mkdirSync(join(data, 'games', 'quiz', '.tmp-1'), { recursive: true });
    writeFileSync(join(data, 'games', 'quiz', '.tmp-1', 'screen.html'), 'left by a killed install');
    mkdirSync(join(data, 'games', 'quiz', '.tmp-2'), { recursive: true });
    writeFileSync(join(data, 'games', 'quiz', '.tmp-2', 'screen.html'), 'being installed');
    mkdirSync(join(data, 'tmp'), { recursive: true });
    writeFileSync(join(data, 'tmp', 'left.tvpk'), 'half a download');
    writeFileSync(join(data, 'tmp', 'held.tvpk'), 'a download in progress');
    const held = [
      await holdAsAnotherCopy(join(data, 'games', 'quiz', '.tmp-2')),
      await holdAsAnotherCopy(join(data, 'tmp', 'held.tvpk')),
    ];
    try {
      const host = await start(root);
      // An import that never ends: its source is a pipe the test keeps open.
      const source = join(root, 'song.mp3');
      execFileSync('mkfifo', [source]);
      // Opened for reading and writing, the pipe never blocks this test, and the program's read
      // gets these bytes and then waits for more.
      const writer = openSync(source, constants.O_RDWR);
      writeSync(writer, Buffer.alloc(65536, 1));
      const importing = host.invoke('import_media', { sourcePath: source });
      const part = await waitFor(
        () => filesUnder(join(data, 'media')).find((name) => /^\.song\.mp3\.[0-9a-f]+\.part$/.test(name)),
        {
          what: 'the import under way',
        },
      );
      const program = descendants(host.driver.pid, 'tarvelo');
      assert.ok(program.length > 0, 'the program runs');
      for (const pid of program) process.kill(pid, 'SIGKILL');
      await importing.catch(() => {});
      closeSync(writer);
      await host.stop();
      assert.ok(filesUnder(join(data, 'media')).includes(part), 'the kill left the part behind');

      await start(root);
      assert.deepEqual(filesUnder(join(data, 'media')), []);
      assert.deepEqual(filesUnder(join(data, 'games')).sort(), ['quiz', 'quiz/.tmp-2', 'quiz/.tmp-2/screen.html']);
      assert.deepEqual(filesUnder(join(data, 'tmp')), ['held.tvpk']);
    } finally {
      for (const hold of held) await hold.release();
    }
  });

  test('a full data folder makes a program save report its failure, and the last good copy stays', async () => {
    const root = freshRoot();
    const home = join(root, 'data');
    mkdirSync(home, { recursive: true });
    execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=48m', 'tarvelo-full', home]);
    mounts.push(home);
    let host = await start(root);
    const rename = (title) => renameProgram(host, title);
    await rename('Свадьба Ивановых');
    await logShows(host, (line) => line === 'Программа переименована: «Свадьба Ивановых»', 'the rename');
    await waitFor(() => filesUnder(join(home, DATA)).includes('program.json'), { what: 'the copy on disk' });

    // Fill what is left of the data folder's file system.
    const filler = openSync(join(home, 'filler.bin'), 'w');
    const block = Buffer.alloc(1 << 20, 7);
    try {
      for (;;) writeSync(filler, block);
    } catch (error) {
      assert.equal(error.code, 'ENOSPC');
    }
    try {
      for (;;) writeSync(filler, block, 0, 4096);
    } catch (error) {
      assert.equal(error.code, 'ENOSPC');
    }
    closeSync(filler);

    await rename('Свадьба Петровых');
    const said = 'Программа не сохранена на диск: На диске нет места';
    await logShows(host, (line) => line === said, 'the failed save reported');
    const status = await waitFor(
      () => host.execute("return document.querySelector('.status-bar__error')?.textContent.trim() || null"),
      { what: 'the error in the status bar' },
    );
    assert.equal(status, said);
    await host.settle();
    mkdirSync(ARTIFACTS, { recursive: true });
    windowScreenshot('root', join(ARTIFACTS, 'full-disk-save.png'));

    await host.stop();
    rmSync(join(home, 'filler.bin'));
    host = await start(root);
    await logShows(
      host,
      (line) => /^Программа восстановлена: «Свадьба Ивановых» \(\d+ блок(а|ов)?\)$/.test(line),
      'the last good copy restored',
    );
  });

  test('page storage is reported emptied only when it lost a program a start had found there', async () => {
    const root = freshRoot();
    const webStorage = join(root, 'data', WEB_STORAGE);
    const emptied = (line) => line.startsWith('Память страницы оказалась пустой');
    const restored = (line) => /^Программа восстановлена: «Демонстрационное шоу» \(\d+ блок(а|ов)?\)$/.test(line);
    /** Quits as the operator does, closing the console, and waits until the program and its web processes are gone. */
    const quit = async (host) => {
      const running = descendants(host.driver.pid, '');
      await host.closeWindow();
      assert.equal(await host.exitStatus(), 0);
      host.session = null;
      await host.stop();
      await waitFor(() => running.every((pid) => !alive(pid)), { what: 'the program and its web processes to end' });
    };

    // A first start, left untouched; the copy on disk is what the console sent the stage.
    let host = await start(root);
    await waitFor(() => filesUnder(join(root, 'data', DATA)).includes('program.json'), { what: 'the copy on disk' });
    await quit(host);

    host = await start(root);
    await logShows(host, restored, 'the program restored');
    assert.deepEqual((await logLines(host)).filter(emptied), [], 'nothing was lost, and nothing is said');
    // The start is through once page storage holds the program.
    await waitFor(() => host.execute("return localStorage.getItem('tarvelo:program') !== null"), {
      what: 'the program in page storage',
    });
    assert.deepEqual((await logLines(host)).filter(emptied), []);
    await quit(host);

    // Page storage cleared by hand between two starts.
    const pageStorage = join(webStorage, 'localstorage');
    assert.ok(existsSync(pageStorage), filesUnder(webStorage).join(', '));
    rmSync(pageStorage, { recursive: true, force: true });
    host = await start(root);
    await logShows(host, emptied, 'the emptied page storage reported');
    const lines = await logLines(host);
    assert.ok(lines.some(restored), lines.join('\n'));
  });

  test('a garbled media database and page storage are reported, moved aside, and the console works again', async () => {
    const root = freshRoot();
    const webStorage = join(root, 'data', WEB_STORAGE);
    let host = await start(root);
    const openLibrary = () =>
      host.execute(
        "[...document.querySelectorAll('[role=\"tab\"]')].find((tab) => tab.textContent.includes('Медиатека')).click(); return true;",
      );
    const makeFolder = async (name) => {
      await openLibrary();
      await waitFor(() => host.execute('return !!document.querySelector(\'[data-testid="mlib-new-folder"]\')'), {
        what: 'the library',
        timeout: 40000,
      });
      await host.execute('document.querySelector(\'[data-testid="mlib-new-folder"]\').click(); return true;');
      await waitFor(() => host.execute('return !!document.querySelector(\'[data-testid="mlib-folder-name"]\')'), {
        what: 'the name field',
      });
      await enterText(host, 'mlib-folder-name', name, 'keydown');
      await waitFor(
        () =>
          host.execute(
            'return [...document.querySelectorAll(\'[data-testid="mlib-folder"]\')].some((f) => f.textContent.includes(arguments[0]))',
            name,
          ),
        { what: `the folder ${name}`, timeout: 40000 },
      );
    };
    await makeFolder('Первый танец');
    await renameProgram(host, 'Юбилей');
    await logShows(host, (line) => line === 'Программа переименована: «Юбилей»', 'the rename');
    await host.execute("localStorage.setItem('tarvelo.theme', 'light'); return true;");
    const database = await waitFor(() => filesUnder(webStorage).find((name) => name.endsWith('IndexedDB.sqlite3')), {
      what: 'the media database on disk',
    });
    const pageStorage = filesUnder(webStorage).find((name) => name.endsWith('.localstorage'));
    // The program and its web processes are gone before the files are touched: the storage
    // process tidies its journals on the way out.
    const running = descendants(host.driver.pid, '');
    await host.stop();
    await waitFor(() => running.every((pid) => !alive(pid)), { what: 'the program and its web processes to end' });

    // The databases and their journals garbled whole, as a failing disk leaves them.
    const file = join(webStorage, database);
    const garbled = new Map();
    for (const base of [file, join(webStorage, pageStorage)]) {
      for (const part of [base, `${base}-wal`].filter((path) => existsSync(path))) {
        const bytes = readFileSync(part);
        for (let at = 0; at < bytes.length; at += 1) bytes[at] = (at * 31 + 7) & 0xff;
        writeFileSync(part, bytes);
        garbled.set(part, bytes);
      }
    }

    host = await start(root);
    const said = await logShows(
      host,
      (line) => line.startsWith('База медиатеки была повреждена и начата заново'),
      'the repair reported',
    );
    const movedTo = said.match(/прежняя отложена в «(.+)»$/)[1];
    // Page storage, sound, stays as it was.
    assert.ok(movedTo.startsWith(join(webStorage, 'damaged-')), movedTo);
    // The damaged database is kept for recovery by hand.
    for (const [part, bytes] of garbled) {
      if (part.startsWith(file))
        assert.deepEqual(readFileSync(movedTo + part.slice(file.length)), bytes, 'with its journal');
    }
    // Page storage went too: the console says so, the program comes back from its copy on disk and
    // the theme is the first start's.
    const lines = await logLines(host);
    assert.ok(
      lines.some((line) => line.startsWith('Память страницы была повреждена и начата заново')),
      lines.join('\n'),
    );
    assert.ok(
      lines.some((line) => /^Программа восстановлена: «Юбилей» \(\d+ блок(а|ов)?\)$/.test(line)),
      lines.join('\n'),
    );
    assert.equal(await host.execute('return document.documentElement.dataset.theme'), 'dark');
    await makeFolder('Второй танец');
    const folders = await host.execute(
      'return [...document.querySelectorAll(\'[data-testid="mlib-folder"]\')].map((folder) => folder.dataset.name)',
    );
    // A fresh store, seeded as on a first start: the folder of before is gone.
    assert.ok(folders.includes('Второй танец') && !folders.includes('Первый танец'), folders.join(', '));
  });
});
