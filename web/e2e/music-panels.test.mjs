// The player bar and the DJ panel in Chromium, on the built application in web mode: two generated
// tones imported through the panel's file input play from the DJ panel and crossfade, driven from
// the panel and the bar; the analyser's energy moves from the one tone to the other.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { ARTIFACTS, webModeSuite } from './support/web-mode.mjs';
import { toneWav } from './support/tones.mjs';

// The page's analyser, kept where the test can read it; the application itself exposes none.
const KEEP_ANALYSER = () => {
  const create = AudioContext.prototype.createAnalyser;
  AudioContext.prototype.createAnalyser = function keep() {
    const analyser = create.call(this);
    window.__analyser = analyser;
    return analyser;
  };
};

/**
 * Energy at the two tones' bins about every 100 ms, with the bar's title at each reading: `count`
 * readings, or with `untilSecond` until the second track has shown for 3 s, past its 2 s fade (at most 10 s), since
 * a loaded machine may start the fade late.
 */
const sampleEnergy = ({ count, untilSecond }) =>
  new Promise((resolve) => {
    const analyser = window.__analyser;
    const data = new Uint8Array(analyser.frequencyBinCount);
    const bin = (hz) => Math.round((hz * analyser.fftSize) / analyser.context.sampleRate);
    const samples = [];
    const timer = setInterval(() => {
      analyser.getByteFrequencyData(data);
      const title = document.querySelector('[data-testid="player-bar-title"]').textContent;
      samples.push({ low: data[bin(440)], high: data[bin(1000)], title });
      const second = samples.filter((s) => s.title.startsWith('2')).length;
      if ((untilSecond ? second >= 30 : samples.length >= count) || samples.length >= 100) {
        clearInterval(timer);
        resolve(samples);
      }
    }, 100);
  });

describe('the player bar and the DJ panel in web mode', () => {
  const suite = webModeSuite();

  test('two imported tones play from the DJ panel and crossfade, driven by the panel and the bar', async () => {
    const context = await suite.browser.newContext({ viewport: { width: 1440, height: 900 } });
    await context.addInitScript(KEEP_ANALYSER);
    const page = await context.newPage();
    await page.goto(`${suite.server.origin}/index.html?server=`);
    await page.locator('[data-ready="true"]').waitFor();

    const bar = page.getByTestId('player-bar');
    assert.equal(await bar.getByTestId('player-bar-open').getAttribute('title'), 'Открыть DJ и добавить музыку');
    await bar.getByTestId('player-bar-open').click();
    await page.getByTestId('dj-panel').waitFor();
    await page.getByTestId('player-file-input').setInputFiles(
      [
        // The second track outlasts the test, so it still plays whenever the test reads the player.
        ['1 — ля 440.wav', 440, 6],
        ['2 — до 1000.wav', 1000, 120],
      ].map(([name, frequency, seconds]) => ({ name, mimeType: 'audio/wav', buffer: toneWav({ frequency, seconds }) })),
    );
    await page.getByTestId('dj-count').filter({ hasText: '2 трека' }).waitFor();
    await page.getByTestId('dj-crossfade').fill('2');
    assert.match(await page.getByTestId('dj-hero').textContent(), /Кроссфейд\s*2\.0 с/);

    await page.getByTestId('dj-row').first().dblclick();
    await page.waitForFunction(() => {
      const a = window.__analyser;
      if (!a) return false;
      const data = new Uint8Array(a.frequencyBinCount);
      a.getByteFrequencyData(data);
      return data[Math.round((440 * a.fftSize) / a.context.sampleRate)] > 150;
    });
    assert.equal(await bar.getByTestId('player-bar-title').textContent(), '1 — ля 440');
    assert.equal(await page.getByTestId('dj-title').textContent(), '1 — ля 440');

    // The bar pauses and resumes the same track.
    const playButton = bar.getByTestId('player-bar-play');
    await playButton.click();
    await bar.locator('[data-testid="player-bar-play"][title="Играть"]').waitFor();
    await playButton.click();
    await bar.locator('[data-testid="player-bar-play"][title="Пауза"]').waitFor();

    // A click at 60% of the bar's waveform leaves 2.4 s: the 2 s crossfade starts soon after.
    const wave = bar.getByTestId('waveform');
    const box = await wave.boundingBox();
    const before = await page.evaluate(sampleEnergy, { count: 3 });
    const sampling = page.evaluate(sampleEnergy, { untilSecond: true });
    await wave.click({ position: { x: box.width * 0.6, y: box.height / 2 } });
    await page.waitForTimeout(1400);
    await page.getByTestId('player-bar').screenshot({ path: `${ARTIFACTS}/music-player-bar.png` });
    await page.getByTestId('dj-panel').screenshot({ path: `${ARTIFACTS}/music-dj-panel.png` });
    const during = await sampling;

    before.forEach((s) => assert.ok(s.low > 150 && s.high < s.low - 60, `before: ${JSON.stringify(s)}`));
    during.slice(-5).forEach((s) => assert.ok(s.high > 150 && s.low < s.high - 60, `after: ${JSON.stringify(s)}`));
    assert.ok(
      during.some((s) => s.low > 120 && s.high > 120),
      `no moment with both tones: ${JSON.stringify(during)}`,
    );
    assert.equal(during.at(-1).title, '2 — до 1000');
    assert.equal(await page.getByTestId('dj-nav-recent').textContent(), 'Недавние2');

    // Space on the focused play button toggles once, not once by the key and once by the button;
    // in the search field it types.
    await page.getByTestId('dj-play').click();
    await page.locator('[data-testid="dj-play"][title="Играть"]').waitFor();
    await page.keyboard.press('Space');
    await page.locator('[data-testid="dj-play"][title="Пауза"]').waitFor();
    await page.waitForTimeout(300);
    assert.equal(await page.getByTestId('dj-play').getAttribute('title'), 'Пауза');
    await page.getByTestId('dj-search').click();
    await page.keyboard.press('Space');
    assert.equal(await page.getByTestId('dj-search').inputValue(), ' ');
    assert.equal(await page.getByTestId('dj-play').getAttribute('title'), 'Пауза');
    await context.close();
  });
});
