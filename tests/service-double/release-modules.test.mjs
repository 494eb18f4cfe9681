// The double's release area and version history, as the update facility and the console read them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startServiceDouble } from './service-double.mjs';
import { changelogModule } from './changelog-module.mjs';
import { updatesModule } from './updates-module.mjs';

const release = {
  version: '0.8.7',
  bytes: Buffer.from('archive bytes'),
  tampered: Buffer.from('archive bytez'),
  signature: 'sig',
};

async function withDouble(body) {
  const double = await startServiceDouble({
    modules: [
      updatesModule({ release, runningVersion: '0.8.6' }),
      changelogModule({ releases: [{ version: '0.8.7', notes: ['Новое'] }] }),
    ],
  });
  try {
    await body(double);
  } finally {
    await double.close();
  }
}

test('the manifest names the offer and its archive on the double, which serves the archive as chosen', async () => {
  await withDouble(async (double) => {
    const manifest = await (await fetch(`${double.origin}/downloads/latest.json`)).json();
    assert.equal(manifest.version, '0.8.7');
    const url = manifest.platforms['linux-x86_64'].url;
    assert.equal(url, `${double.origin}/downloads/tarvelo-0.8.7.tar.gz`);
    assert.deepEqual(Buffer.from(await (await fetch(url)).arrayBuffer()), release.bytes);
    double.offerUpdate('tampered');
    assert.deepEqual(Buffer.from(await (await fetch(url)).arrayBuffer()), release.tampered);
    assert.equal(double.archiveRequests(), 2);
    double.offerUpdate('current');
    assert.equal((await (await fetch(`${double.origin}/downloads/latest.json`)).json()).version, '0.8.6');
    assert.equal((await fetch(`${double.origin}/downloads/other.tar.gz`)).status, 404);
    // Outside "/api/v1" only the release area answers.
    assert.equal((await fetch(`${double.origin}/app/changelog`)).status, 404);
  });
});

test('the version history answers the app without a token, and a test may change or break it', async () => {
  await withDouble(async (double) => {
    const answer = await fetch(`${double.apiBase}/app/changelog`, {
      headers: { Origin: 'tarvelo://localhost', Accept: 'application/json' },
    });
    assert.equal(answer.headers.get('access-control-allow-origin'), 'tarvelo://localhost');
    assert.deepEqual(await answer.json(), { releases: [{ version: '0.8.7', notes: ['Новое'] }] });
    double.setChangelog([]);
    assert.deepEqual(await (await fetch(`${double.apiBase}/app/changelog`)).json(), { releases: [] });
    double.fail('GET', /^\/app\/changelog$/, 503);
    assert.equal((await fetch(`${double.apiBase}/app/changelog`)).status, 503);
  });
});
