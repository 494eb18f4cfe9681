// A page call the host answers long after it came, as a save waiting on its dialog or a large
// package's installation is: WebKit keeps the JavaScriptCore context that page messages arrive in
// for ten idle seconds only, and reads a later answer in a context made since.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, describe, test } from 'node:test';
import { homeWithDownloads, startSave } from './support/downloads.mjs';
import { Host, waitFor } from './support/host.mjs';
import { findFileDialog, saveThroughDialog } from './support/x11.mjs';

// Longer than WebKit's ten idle seconds. What the test needs is that much silence on the page's
// channel, which no condition shows; on a loaded machine the silence is only longer.
const PAST_WEBKITS_IDLE_MS = 12000;

// Events whose payloads are parsed in the context of the page's messages: many objects of many
// shapes, as a show's flood of pushes leaves it.
const floodEvents = `
  const done = arguments[0];
  const host = window.__TARVELO_HOST__;
  const sent = [];
  for (let i = 0; i < 100; i++) {
    const payload = {};
    for (let k = 0; k < 1000; k++) payload['k' + i + '_' + k] = 'v' + k;
    sent.push(host.emit('late-answers-flood', payload));
  }
  Promise.all(sent).then(() => done(true), (error) => done(String(error)));`;

describe('a call answered after WebKit has let go of its context', () => {
  const { root, downloads } = homeWithDownloads();
  let host;

  before(async () => {
    host = await Host.start({ home: root });
  });
  after(async () => {
    await host?.stop();
  });

  test('reaches the page whole, and the program lives on', async () => {
    const answer = () => host.execute('return window.__saved');
    // The crash this guards against came at the release of a context, not at every answer: a few
    // rounds give it its chances.
    for (const name of ['late-1.csv', 'late-2.csv', 'late-3.csv']) {
      assert.equal(await host.executeAsync(floodEvents), true);
      await host.execute(startSave, { filename: name, dataB64: 'YWJj' });
      await waitFor(findFileDialog, { what: 'the save dialog' });
      await sleep(PAST_WEBKITS_IDLE_MS);
      assert.deepEqual(await saveThroughDialog(answer, { what: `the save of ${name}` }), {
        value: join(downloads, name),
      });
      assert.equal(readFileSync(join(downloads, name), 'utf8'), 'abc');
    }

    // WebKit lets the context of the last answer go after its idle seconds too.
    assert.equal(await host.executeAsync(floodEvents), true);
    await sleep(PAST_WEBKITS_IDLE_MS);
    assert.deepEqual(await host.invoke('is_stage_open'), { value: false }, `no answer: ${host.lastOutput()}`);
  });
});
