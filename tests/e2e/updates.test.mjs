// The update facility end to end: the test build's next release offered by the service double,
// downloaded with progress, verified, swapped in, and started by the process facility's restart.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Host, startBudgetMs, waitFor } from './support/host.mjs';
import { buildDir, programPid, runningVersion, withProgram } from './support/update-program.mjs';
import { processEnded, threadWaits } from './support/processes.mjs';
import { findWindows } from './support/x11.mjs';

test('a signed update is offered, downloaded with progress, installed, and the program restarts as it', async () => {
  await withProgram('release', async ({ host, installed, release, env }) => {
    const offer = await host.invoke('updater_check');
    assert.equal(offer.value.version, release.version);
    assert.equal(offer.value.currentVersion, runningVersion);
    assert.equal(offer.value.body, '- Быстрее запускается\n• Исправлены ошибки');

    // Found before the swap: the running image's file is gone from the path afterwards.
    const pid = programPid(installed);
    await host.execute(`window.__progress = [];
      window.__TARVELO_HOST__.listen('updater://progress', (payload) => window.__progress.push(payload));`);
    assert.deepEqual(await host.invoke('updater_download_and_install', { version: release.version }), { value: null });
    const progress = await host.execute('return window.__progress');
    const kinds = progress.map(({ payload }) => payload);
    assert.deepEqual(kinds[0], { event: 'Started', data: { contentLength: release.bytes.length } });
    assert.deepEqual(kinds.at(-1), { event: 'Finished' });
    const received = kinds
      .filter((event) => event.event === 'Progress')
      .reduce((sum, e) => sum + e.data.chunkLength, 0);
    assert.equal(received, release.bytes.length);
    assert.deepEqual(readFileSync(installed), readFileSync(join(buildDir, 'tarvelo_e2e_next')));

    await host.invoke('process_restart').catch(() => {});
    // The restart runs the installed file anew in the same process: the new release, with its window.
    await waitFor(() => statSync(`/proc/${pid}/exe`).ino === statSync(installed).ino, { what: 'the restart' });
    // The restarted window comes when the program has started again: a start's budget.
    await waitFor(
      () => {
        if (processEnded(pid)) throw new Error('the restarted program ended before its window came');
        return findWindows('Tarvelo — Оператор').length === 1;
      },
      { timeout: startBudgetMs, what: 'the restarted window' },
    ).catch(async (error) => {
      // The launcher keeps the status the program ended with: above 128, the signal that ended it.
      const seen = processEnded(pid)
        ? `the restarted program has ended, with status ${await host.exitStatus({ timeout: 10000 }).catch(() => '?')}`
        : `the restarted program runs, its threads (name, state, wait): ${threadWaits(pid).join(', ')}`;
      // Left running, it would hold the driver's output open and the run with it.
      try {
        process.kill(Number(pid), 'SIGKILL');
      } catch {
        // It has ended by itself.
      }
      assert.fail(`${error.message}; ${seen}; its last output:\n${host.lastOutput()}`);
    });
    // The driver lost the program at the restart, so it cannot end it: the test does.
    process.kill(Number(pid), 'SIGTERM');
    await waitFor(() => !existsSync(`/proc/${pid}`), { what: 'the restarted program to end' });
    await host.stop();
    // A new driver session on the installed program reads the new release from the host and the page.
    const restarted = await Host.start({ program: installed, env });
    try {
      assert.equal((await restarted.invoke('host_info')).value.host_version, release.version);
      assert.equal(await restarted.execute('return window.__TARVELO__.version'), release.version);
    } finally {
      await restarted.stop();
    }
  });
});

test('a tampered update is refused and the installed program stays as it was', async () => {
  await withProgram('tampered', async ({ host, installed, release }) => {
    const before = readFileSync(installed);
    const answer = await host.invoke('updater_download_and_install', { version: release.version });
    assert.equal(answer.error, 'Подпись обновления не совпадает с файлом');
    assert.deepEqual(readFileSync(installed), before);
    assert.deepEqual(readdirSync(dirname(installed)), ['tarvelo']);
    assert.equal((await host.invoke('host_info')).value.host_version, runningVersion);
  });
});

test('a trickling update download fails by its floor rate or its deadline, and leaves nothing in tmp/', async () => {
  // The test build's limits are lowered so that each row waits for its own failure: the floor
  // (16 KiB in every window) with a deadline far off, then the deadline with the window far off.
  const rows = [
    {
      limits: '600000 1000',
      error: 'Не удалось скачать обновление: сервер передаёт данные слишком медленно (меньше 16384 байт за 1 с)',
    },
    { limits: '1500 600000', error: 'Не удалось скачать обновление: скачивание не уложилось в 1500 мс' },
  ];
  for (const row of rows) {
    await withProgram(
      'release',
      async ({ host, installed, release }) => {
        const before = readFileSync(installed);
        const answer = await host.invoke('updater_download_and_install', { version: release.version });
        assert.equal(answer.error, row.error);
        assert.deepEqual(readdirSync(join(host.dataDir, 'tmp')), []);
        assert.deepEqual(readFileSync(installed), before);
      },
      { trickle: true, env: { TARVELO_TEST_DOWNLOAD_LIMITS: row.limits } },
    );
  }
});

test('an older release signed as such and offered under a newer number is refused before it is fetched', async () => {
  const [major, minor, patch] = runningVersion.split('.').map(Number);
  const older = patch > 0 ? `${major}.${minor}.${patch - 1}` : `${major}.${minor}.0-rc1`;
  await withProgram(
    'release',
    async ({ host, installed, release, double }) => {
      const before = readFileSync(installed);
      const refusal = `Подпись принадлежит версии ${older}, а предлагается версия ${release.version}: обновление не установлено`;
      assert.deepEqual(await host.invoke('updater_check'), { error: refusal });
      assert.deepEqual(await host.invoke('updater_download_and_install', { version: release.version }), {
        error: refusal,
      });
      assert.equal(double.archiveRequests(), 0);
      assert.deepEqual(readFileSync(installed), before);
      assert.deepEqual(readdirSync(dirname(installed)), ['tarvelo']);
      assert.equal((await host.invoke('host_info')).value.host_version, runningVersion);
    },
    { signedVersion: older },
  );
});

test('an offer of the running version is no update, and the stage window may not ask', async () => {
  await withProgram('current', async ({ host }) => {
    assert.deepEqual(await host.invoke('updater_check'), { value: null });
    await host.invoke('open_stage_window');
    const handles = await waitFor(async () => ((await host.handles()).length === 2 ? host.handles() : null), {
      what: 'the stage window',
    });
    const operator = await host.currentHandle();
    await host.switchTo(handles.find((handle) => handle !== operator));
    await host.waitForPage('stage');
    assert.deepEqual(await host.invoke('updater_check'), { error: 'Команда «updater_check» недоступна этому окну' });
  });
});
