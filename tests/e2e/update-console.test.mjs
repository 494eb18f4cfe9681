// The console's update offer end to end: the status bar offers the next release found by the
// schedule, the dialog shows the version history and downloads it with progress, and the program
// restarts as it; a tampered release is reported in the dialog; the running version is no offer.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Host, waitFor } from './support/host.mjs';
import { buildDir, nextVersion, programPid, runningVersion, withProgram } from './support/update-program.mjs';

const text = (host, testId) =>
  host.execute(`return document.querySelector('[data-testid="${testId}"]')?.textContent.trim() ?? null;`, testId);
const click = (host, testId) =>
  host.execute(`document.querySelector('[data-testid="${testId}"]').click(); return true;`);

/** Points the console's version history at the double and waits for the schedule's first offer. */
async function offered(host, double, version) {
  await host.execute(
    `localStorage.setItem('tarvelo.changelogSite', '${double.origin}'); location.reload(); return true;`,
  );
  await host.waitForPage('operator');
  await waitFor(async () => (await text(host, 'update-button')) === `Новая версия ${version}`, {
    what: 'the offer in the status bar',
  });
}

async function journal(host) {
  if ((await text(host, 'log-text')) === null) await click(host, 'log-toggle');
  return text(host, 'log-text');
}

test('the status bar offers the next release; its dialog downloads it with progress and the program restarts as it', async () => {
  const version = nextVersion();
  const changelog = [
    { version, notes: ['Из истории версий'] },
    { version: runningVersion, notes: ['Уже установлено'] },
  ];
  await withProgram(
    'release',
    async ({ host, installed, double, env }) => {
      await offered(host, double, version);
      await click(host, 'update-button');
      const dialog = await waitFor(() => text(host, 'update-dialog'), { what: 'the update dialog' });
      assert.match(dialog, new RegExp(`Установлена v${runningVersion} · доступна v${version}`));
      assert.match(dialog, /Из истории версий/);
      assert.doesNotMatch(dialog, /Уже установлено/);
      assert.equal(await text(host, 'update-start'), `Обновить до v${version}`);

      const pid = programPid(installed);
      const oldFile = statSync(installed).ino;
      await host.execute(`window.__seen = [];
        new MutationObserver(() => {
          const progress = document.querySelector('[data-testid="update-progress"]');
          if (progress) window.__seen.push(progress.textContent.replace(/\\s+/g, ' ').trim());
        }).observe(document.body, { subtree: true, childList: true, characterData: true });
        return true;`);
      await click(host, 'update-start');
      // The page is gone with the restart, so what it showed is read while it downloads.
      await waitFor(
        async () => {
          const shown = await host.execute('return window.__seen').catch(() => []);
          return shown.some((line) => /^Скачивание обновления…\d+% · [\d.]+ МБ из [\d.]+ МБ$/.test(line)) && shown;
        },
        { what: 'the download under way in the dialog' },
      );
      // The swap puts a new file in place, and the restart runs it in the same process.
      await waitFor(() => statSync(installed).ino !== oldFile, { timeout: 60000, what: 'the swap' });
      await waitFor(() => statSync(`/proc/${pid}/exe`).ino === statSync(installed).ino, {
        timeout: 60000,
        what: 'the restart',
      });
      process.kill(Number(pid), 'SIGTERM');
      await waitFor(() => !existsSync(`/proc/${pid}`), { what: 'the restarted program to end' });
      await host.stop();
      const restarted = await Host.start({ program: installed, env });
      try {
        assert.equal(await restarted.execute('return window.__TARVELO__.version'), version);
      } finally {
        await restarted.stop();
      }
    },
    { changelog, pieceDelayMs: 1000 },
  );
});

test('a tampered release is reported in the dialog and the installed program stays as it was', async () => {
  await withProgram('tampered', async ({ host, installed, double }) => {
    const before = readFileSync(installed);
    await offered(host, double, nextVersion());
    await click(host, 'update-button');
    await click(host, 'update-start');
    const error = await waitFor(() => text(host, 'update-error'), { timeout: 60000, what: 'the error in the dialog' });
    assert.equal(error, 'Не удалось обновить: Подпись обновления не совпадает с файлом. Попробуйте ещё раз.');
    assert.equal(await text(host, 'update-start'), 'Повторить');
    assert.match(await journal(host), /Ошибка обновления: Подпись обновления не совпадает с файлом/);
    assert.deepEqual(readFileSync(installed), before);
    assert.deepEqual(readdirSync(dirname(installed)), ['tarvelo']);
  });
});

test('asked by the operator, an offer of the running version says it is the newest', async () => {
  await withProgram('current', async ({ host }) => {
    // The schedule's first check goes by first, so the operator's is not skipped while it runs.
    await waitFor(async () => /Проверка обновлений: установлена последняя версия/.test(await journal(host)), {
      what: 'the first check',
    });
    assert.equal(await text(host, 'update-button'), 'Проверить обновление');
    await click(host, 'update-button');
    await waitFor(async () => (await text(host, 'update-notice')) === 'У вас последняя версия', { what: 'the notice' });
    assert.equal(await text(host, 'update-dialog'), null);
  });
});

test('a check the operator asks for that cannot find the update server says so once, in one reason', async () => {
  // A name under ".invalid" never resolves, wherever the test runs.
  const host = await Host.start({
    program: join(buildDir, 'tarvelo_e2e'),
    env: { TARVELO_SERVICE_ORIGIN: 'https://tarvelo-updates.invalid' },
  });
  try {
    await host.waitForPage('operator');
    // The schedule's own first check may be under way; the operator's is asked for once the button is free.
    await waitFor(
      async () => {
        if ((await text(host, 'update-notice')) === 'Не удалось проверить обновление') return true;
        if ((await text(host, 'update-button')) === 'Проверить обновление') await click(host, 'update-button');
        return false;
      },
      { what: 'the failed check noticed' },
    );
    const lines = (await journal(host)).split('\n').filter((line) => line.includes('роверить обновлени'));
    assert.equal(lines.length, 1, lines.join('\n'));
    assert.match(
      lines[0],
      /^\[[^\]]+\] Не удалось проверить обновления: сервер обновлений не найден \([^()]*tarvelo-updates\.invalid[^()]*\)$/,
    );
  } finally {
    await host.stop();
  }
});
