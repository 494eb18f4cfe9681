// The music engine's sound path in Chromium: its fades and filters rendered offline, and the real
// engine playing generated tones through the analyser in real time.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { launchBrowser } from './support/browser.mjs';
import { serveModules } from './support/module-server.mjs';
import { assertEnergyMoved, runToneCrossfade } from './support/tone-crossfade.mjs';
import { wavPage } from './support/tones.mjs';

const HARNESS = `<!doctype html><meta charset="utf-8"><title>music</title>
<script type="module">
import * as graph from '/music/engine/audio-graph.ts';
import { EQ_FREQUENCIES, EQ_PRESETS } from '/music/engine/equaliser.ts';
import { createMusicEngine } from '/music/engine/music-engine.ts';
import { createMixerMeters } from '/music/engine/mixer-meters.ts';
import { browserPage } from '/music/engine/page-environment.ts';
window.music = { graph, EQ_FREQUENCIES, EQ_PRESETS, createMusicEngine, createMixerMeters, browserPage };
</script>`;

// The chained peaking filters' response at each band centre, in dB, at 44100 Hz: neighbouring
// bands overlap, so a band's own gain is not what its centre gets.
const PRESET_RESPONSE = [
  ['Плоский', [0, 0, 0, 0, 0, 0, 0, 0, 0, 0]],
  ['Рок', [6.3, 6.2, 4.6, 1.8, -0.7, -0.7, 1.4, 2.9, 3.8, 4.3]],
  ['Поп', [-0.9, 0.2, 2, 4.6, 6.1, 6.1, 4.6, 2, 0.3, -1]],
  ['Джаз', [3.6, 3.2, 2.2, 2.1, -0.6, -1.1, 0.1, 1.4, 2.4, 3.2]],
  ['Классика', [4.9, 4.7, 3.3, 1.8, 0.5, 0.5, 1.7, 3, 3.8, 4.3]],
  ['Вокал', [-2.2, -1.4, 0.1, 2, 4.6, 6, 5.8, 3.3, 0.5, -1.9]],
  ['Бас-буст', [11.6, 12.3, 9.6, 5.3, 1.3, 0.3, 0.1, 0, 0, 0]],
  ['Электроника', [6.2, 5.9, 3.3, 0.3, -1.6, 0.3, 3.2, 5.7, 6.5, 6.5]],
  ['Ночной', [-3.5, -2.6, 0.1, 3.2, 5.8, 6, 4.6, 2, 0.2, -2]],
];

const track = (id, path) => ({ id, title: id, path, ext: 'wav', addedAt: 0 });

describe('music sound path in Chromium', () => {
  let browser;
  let server;
  let page;

  before(async () => {
    server = await serveModules({
      '/music.html': HARNESS,
      '/tone-440.wav': wavPage({ frequency: 440, seconds: 6 }),
      // Tones that follow a crossfade or a series of level readings outlast them on a slow machine.
      '/tone-1000.wav': wavPage({ frequency: 1000, seconds: 120 }),
      '/tone-62.wav': wavPage({ frequency: 62, seconds: 60, amplitude: 0.25 }),
    });
    browser = await launchBrowser();
    page = await (await browser.newContext()).newPage();
    await page.goto(`${server.origin}/music.html`);
    await page.waitForFunction(() => window.music !== undefined, null, { timeout: 60000 });
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  test('offline: the crossfade ramps run linearly and sum to one through the fade; finishing it early cuts them', async () => {
    const curves = await page.evaluate(async () => {
      const { buildAudioGraph, rampCrossfade, setDeckFade } = window.music.graph;
      const rate = 12800;
      async function render(levels, settleAt) {
        const ctx = new OfflineAudioContext(1, rate * 2.5, rate);
        const sources = levels.map((level) => {
          const source = ctx.createConstantSource();
          source.offset.value = level;
          source.start();
          return source;
        });
        const g = buildAudioGraph(ctx, { level: 1, fades: [1, 0], makeSource: (d) => sources[d] });
        rampCrossfade(g, { deck: 0, fade: 1 }, { deck: 1, fade: 0 }, 2);
        if (settleAt !== undefined) {
          ctx.suspend(settleAt).then(() => {
            setDeckFade(g, 0, 0);
            setDeckFade(g, 1, 1);
            return ctx.resume();
          });
        }
        const data = (await ctx.startRendering()).getChannelData(0);
        return Array.from({ length: 25 }, (_, i) => data[i * (rate / 10)]);
      }
      return {
        out: await render([1, 0]),
        into: await render([0, 1]),
        both: await render([1, 1]),
        settled: await render([1, 0], 1),
      };
    });
    curves.out.forEach((value, i) => {
      const t = i / 10;
      assert.ok(Math.abs(value - Math.max(0, 1 - t / 2)) < 1e-3, `outgoing at ${t} s: ${value}`);
      assert.ok(Math.abs(value + curves.into[i] - 1) < 1e-4, `sum at ${t} s: ${value + curves.into[i]}`);
      assert.ok(Math.abs(curves.both[i] - 1) < 1e-4, `both decks at ${t} s: ${curves.both[i]}`);
    });
    assert.ok(Math.abs(curves.settled[5] - 0.75) < 1e-3);
    curves.settled.slice(11).forEach((value) => assert.ok(Math.abs(value) < 1e-6, `after finishing: ${value}`));
  });

  test('offline: each preset’s response at the band centres matches the table', async () => {
    const measured = await page.evaluate(
      async (names) => {
        const { buildAudioGraph, applyFilterGains } = window.music.graph;
        const { EQ_FREQUENCIES, EQ_PRESETS } = window.music;
        const rate = 44100;
        async function rms(gains, frequency) {
          const ctx = new OfflineAudioContext(1, Math.round(rate * 0.6), rate);
          const tone = ctx.createOscillator();
          tone.frequency.value = frequency;
          tone.start();
          const g = buildAudioGraph(ctx, {
            level: 1,
            fades: [1, 0],
            makeSource: (d) => (d === 0 ? tone : ctx.createConstantSource()),
          });
          applyFilterGains(g, true, gains);
          const data = (await ctx.startRendering()).getChannelData(0);
          const start = Math.round(rate * 0.25);
          const periods = Math.floor(((data.length - start) * frequency) / rate);
          const end = start + Math.round((periods * rate) / frequency);
          let sum = 0;
          for (let i = start; i < end; i += 1) sum += data[i] * data[i];
          return Math.sqrt(sum / (end - start));
        }
        const flat = await Promise.all(EQ_FREQUENCIES.map((f) => rms(new Array(10).fill(0), f)));
        const result = [];
        for (const name of names) {
          const { gains } = EQ_PRESETS.find((preset) => preset.name === name);
          const levels = await Promise.all(EQ_FREQUENCIES.map((f) => rms(gains, f)));
          result.push([name, levels.map((level, band) => 20 * Math.log10(level / flat[band]))]);
        }
        return { order: EQ_PRESETS.map((preset) => preset.name), result };
      },
      PRESET_RESPONSE.map(([name]) => name),
    );
    assert.deepEqual(
      measured.order,
      PRESET_RESPONSE.map(([name]) => name),
    );
    measured.result.forEach(([name, db], p) => {
      db.forEach((value, band) => {
        const expected = PRESET_RESPONSE[p][1][band];
        assert.ok(Math.abs(value - expected) < 0.3, `${name}, band ${band}: ${value.toFixed(2)} dB, table ${expected}`);
      });
    });
  });

  test('a 2 s crossfade from 440 Hz to 1 kHz moves the analyser’s energy from one bin to the other', async () => {
    const tracks = [track('a', '/tone-440.wav'), track('b', '/tone-1000.wav')];
    assertEnergyMoved(await page.evaluate(runToneCrossfade, { moduleGlobal: 'music', tracks }));
  });

  test('"Бас-буст" raises a 62 Hz tone by the chain’s 62 Hz response, a lone +8 dB band by 8 dB', async () => {
    const gains = await page.evaluate(async () => {
      const engine = window.music.createMusicEngine({
        resolveUrl: async (path) => path,
        releaseUrl: () => {},
        storage: null,
      });
      const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
      engine.setQueue([{ id: 'low', title: 'low', path: '/tone-62.wav', ext: 'wav', addedAt: 0 }]);
      await engine.playIndex(0);
      const analyser = engine.getAnalyser();
      const buffer = new Float32Array(analyser.fftSize);
      for (let waited = 0; waited < 10000; waited += 100, await wait(100)) {
        analyser.getFloatTimeDomainData(buffer);
        if (Math.max(...buffer) > 0.2) break;
      }
      async function level() {
        await wait(250);
        let sum = 0;
        for (let read = 0; read < 40; read += 1, await wait(23)) {
          analyser.getFloatTimeDomainData(buffer);
          for (const x of buffer) sum += x * x;
        }
        return Math.sqrt(sum / (40 * buffer.length));
      }
      const flat = await level();
      engine.setEqEnabled(true);
      engine.applyEqPreset('Бас-буст');
      const boosted = await level();
      engine.applyEqPreset('Плоский');
      engine.setEqGain(1, 8);
      const lone = await level();
      engine.dispose();
      return { boost: 20 * Math.log10(boosted / flat), lone: 20 * Math.log10(lone / flat) };
    });
    const table = PRESET_RESPONSE.find(([name]) => name === 'Бас-буст')[1][1];
    assert.ok(Math.abs(gains.boost - table) < 1, `Бас-буст at 62 Hz: ${gains.boost.toFixed(2)} dB, table ${table}`);
    assert.ok(Math.abs(gains.lone - 8) < 1, `the 62 Hz band alone at +8 dB: ${gains.lone.toFixed(2)} dB`);
  });

  test('the music meter follows a tone and falls when it stops', async () => {
    const levels = await page.evaluate(async () => {
      const { createMusicEngine, createMixerMeters, browserPage } = window.music;
      const engine = createMusicEngine({ resolveUrl: async (path) => path, releaseUrl: () => {}, storage: null });
      const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
      const meters = createMixerMeters({
        channelGain: () => 1,
        mixMaster: () => ({ volume: 1, muted: false }),
        music: engine,
        isDesktopHost: () => false,
        isPlaying: () => false,
        overlayActive: () => false,
        currentStep: () => null,
        browserOnStage: () => false,
        browser: { probe: async () => null },
        page: browserPage(),
      });
      meters.setMixerOpen(true);
      const silent = meters.meterMusic;
      engine.setQueue([{ id: 'a', title: 'a', path: '/tone-440.wav', ext: 'wav', addedAt: 0 }]);
      await engine.playIndex(0);
      for (let waited = 0; waited < 10000 && meters.meterMusic < 0.75; waited += 100) await wait(100);
      const playing = meters.meterMusic;
      engine.pause();
      await wait(1500);
      const paused = meters.meterMusic;
      meters.disposeMeters();
      engine.dispose();
      return { silent, playing, paused };
    });
    // A sine at half scale has an RMS of 0.354, times 2.4 is above 0.8.
    assert.equal(levels.silent, 0);
    assert.ok(levels.playing > 0.75, `playing: ${levels.playing}`);
    assert.ok(levels.paused < 0.05, `paused: ${levels.paused}`);
  });
});
