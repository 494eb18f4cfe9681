// One check for every page that runs the music engine: a 440 Hz track crossfades into a 1 kHz
// one, and the analyser's energy must move from the one bin to the other.
import assert from 'node:assert/strict';

/**
 * Runs in the page (passed whole to it, so it uses nothing from here): `window[moduleGlobal]`
 * holds the engine's module; `tracks` are the two tones, the first 6 s long, the second long enough
 * to be still playing when the check ends.
 */
export async function runToneCrossfade({ moduleGlobal, tracks }) {
  const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const engine = window[moduleGlobal].createMusicEngine({ storage: null });
  engine.setQueue(tracks);
  engine.setCrossfade(2);
  await engine.playIndex(0);
  const rate = engine.getAnalyser().context.sampleRate;
  const bin = (hz) => Math.round((hz * 1024) / rate);
  // A loaded machine may take a while to get sound going; the check starts once the tone shows.
  for (let waited = 0; waited < 10000 && !(engine.getSpectrum()[bin(440)] > 150); waited += 100) await wait(100);
  await wait(300);
  const samples = [];
  const sample = () => {
    const spectrum = engine.getSpectrum();
    samples.push({ index: engine.currentIndex, low: spectrum[bin(440)], high: spectrum[bin(1000)] });
  };
  for (let i = 0; i < 5; i += 1, await wait(100)) sample();
  // 2.6 s before the end: the fade starts once 2 s are left.
  engine.seek(6 - 2.6);
  for (let i = 0; i < 45; i += 1, await wait(100)) sample();
  const state = { index: engine.currentIndex, playing: engine.isPlaying, error: engine.error };
  engine.dispose();
  return { samples, state };
}

export function assertEnergyMoved({ samples, state }) {
  samples.slice(0, 5).forEach((s) => assert.ok(s.low > 150 && s.high < s.low - 60, `before: ${JSON.stringify(s)}`));
  samples.slice(-5).forEach((s) => assert.ok(s.high > 150 && s.low < s.high - 60, `after: ${JSON.stringify(s)}`));
  assert.ok(
    samples.some((s) => s.low > 120 && s.high > 120),
    `no moment with both tones: ${JSON.stringify(samples)}`,
  );
  assert.deepEqual(state, { index: 1, playing: true, error: null });
}
