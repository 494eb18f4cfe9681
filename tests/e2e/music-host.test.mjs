// The music engine in the real program: tracks imported through the host play from the loopback
// file server on cross-origin decks, feed the analyser, and crossfade into the next track.
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { Host } from './support/host.mjs';
import { bundleForPage } from '../../web/e2e/support/bundle.mjs';
import { assertEnergyMoved, runToneCrossfade } from '../../web/e2e/support/tone-crossfade.mjs';
import { toneWav } from '../../web/e2e/support/tones.mjs';

describe('music engine in the desktop host', () => {
  let host;
  const paths = [];

  before(async () => {
    host = await Host.start();
    await host.waitForPage();
    const picked = mkdtempSync(join(tmpdir(), 'tarvelo-tones-'));
    // The second tone outlasts the check that follows the crossfade, however slow the machine.
    for (const [frequency, seconds] of [
      [440, 6],
      [1000, 120],
    ]) {
      const file = join(picked, `тон ${frequency}.wav`);
      writeFileSync(file, toneWav({ frequency, seconds }));
      const { value, error } = await host.invoke('import_media', { sourcePath: file });
      assert.equal(error, undefined);
      paths.push(value);
    }
    // The console that will own the engine comes later; the page gets the engine's own module.
    const engineModule = await bundleForPage('music/engine/music-engine.ts', 'TarveloMusic');
    await host.execute(`${engineModule}\nwindow.TarveloMusic = TarveloMusic; return true;`);
  });
  after(async () => {
    await host?.stop();
  });

  test('an imported track plays through the analyser and crossfades into the next', async () => {
    const tracks = paths.map((path, i) => ({ id: `t${i}`, title: `Тон ${i}`, path, ext: 'wav', addedAt: 0 }));
    const run = await host.executeAsync(
      `const [options, done] = arguments;
      (${runToneCrossfade})(options).then(done, (error) => done({ failed: String(error) }));`,
      { moduleGlobal: 'TarveloMusic', tracks },
    );
    assert.equal(run.failed, undefined);
    assertEnergyMoved(run);
  });
});
