// The music player in the real program: imported tones play from the DJ panel and crossfade into
// the next track, and with a visualizer block in the program the stage's visualizer follows them.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { Host, waitFor } from './support/host.mjs';
import { findWindows, windowScreenshot } from './support/x11.mjs';
import { toneWav } from '../../web/e2e/support/tones.mjs';

const ARTIFACTS = fileURLToPath(new URL('../../test-results/', import.meta.url));

const visualizerShow = {
  id: 'show-visualizer',
  title: 'Танцпол',
  version: 1,
  blocks: [
    {
      type: 'visualizer',
      id: 'viz-1',
      title: 'Анимация',
      preset: 'bars',
      palette: 'violet',
      sensitivity: 1,
      smoothing: 0.72,
      glow: 0.65,
      randomize: false,
    },
  ],
};

describe('the music player in the desktop host', () => {
  let host;
  let operator;
  let stage;

  const onOperator = async (script, ...args) => {
    await host.switchTo(operator);
    return host.execute(script, ...args);
  };

  before(async () => {
    host = await Host.start();
    await host.waitForPage();
    operator = await host.currentHandle();
    const picked = mkdtempSync(join(tmpdir(), 'tarvelo-dj-'));
    const tracks = [];
    // The first track is short so the crossfade comes soon; the second outlasts every step that
    // follows, so it is still playing whenever the test reads the player, however slow the machine.
    for (const [i, [frequency, seconds]] of [
      [440, 6],
      [1000, 120],
    ].entries()) {
      const file = join(picked, `тон ${frequency}.wav`);
      writeFileSync(file, toneWav({ frequency, seconds }));
      const { value, error } = await host.invoke('import_media', { sourcePath: file });
      assert.equal(error, undefined);
      tracks.push({ id: `pt-${i}`, title: `${i + 1} — тон ${frequency}`, path: value, ext: 'wav', addedAt: i });
    }
    // The player's library and the program as the console stores them; the reload reads them back.
    await host.reloadWithStorage({ 'tarvelo:player-tracks': tracks, 'tarvelo:program': visualizerShow });
    assert.deepEqual(await host.invoke('open_stage_window'), { value: null });
    stage = await waitFor(() => host.findStage(), { what: 'the stage page' });
    // Every visualizer frame the stage receives, as the stage page's own bridge hears it.
    await host.execute(
      `window.__frames = [];
       window.__TARVELO_HOST__.listen('tarvelo://stage-command', ({ payload: m }) => {
         if (m.command !== 'tarvelo:visualizerFrame') return;
         window.__frames.push({ playing: m.payload.playing, trackId: m.payload.trackId, loudest: Math.max(0, ...m.payload.bins) });
       });
       return true;`,
    );
    mkdirSync(ARTIFACTS, { recursive: true });
  });
  after(async () => {
    await host?.stop();
  });

  test('a track played from the DJ panel crossfades into the next while the stage visualizer follows', async () => {
    await onOperator(`document.querySelector('[data-testid="primary-action"]').click(); return true;`);
    await host.switchTo(stage);
    await waitFor(() => host.execute("return document.querySelector('.stage-layer.visible canvas') !== null"), {
      what: 'the visualizer on the stage',
    });

    await onOperator(`document.querySelector('button[aria-label="DJ"]').click(); return true;`);
    await waitFor(() => onOperator('return document.querySelectorAll(\'[data-testid="dj-row"]\').length === 2'), {
      what: 'the two tracks in the DJ panel',
    });
    // It failed in busy runs with the first track standing still, waiting for data: a next failure says
    // what the page's players had downloaded and what they and the audio graph were doing.
    await onOperator(
      `window.__played = [];
       const play = HTMLMediaElement.prototype.play;
       HTMLMediaElement.prototype.play = function () {
         if (!window.__played.includes(this)) window.__played.push(this);
         return play.call(this);
       };
       window.__contexts = [];
       const Context = window.AudioContext;
       window.AudioContext = class extends Context {
         constructor(...args) {
           super(...args);
           window.__contexts.push(this);
         }
       };
       return true;`,
    );
    const players = () =>
      onOperator(
        `return {
           players: window.__played.map((el) => ({
             src: el.src.slice(-24), readyState: el.readyState, networkState: el.networkState, paused: el.paused,
             currentTime: el.currentTime, error: el.error && el.error.code + ' ' + el.error.message,
             buffered: Array.from({ length: el.buffered.length }, (_, i) => [el.buffered.start(i), el.buffered.end(i)]),
           })),
           contexts: window.__contexts.map((context) => ({ state: context.state, currentTime: context.currentTime })),
         };`,
      );
    await onOperator(
      `const fade = document.querySelector('[data-testid="dj-crossfade"]');
       fade.value = '2';
       fade.dispatchEvent(new Event('input', { bubbles: true }));
       document.querySelector('[data-testid="dj-row"]').dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
       return true;`,
    );
    // The title and time of the bar at each change the page makes to it, with where the first
    // track's player stands then, until the second track shows or 15 s pass. Read at its changes,
    // not on a timer of the test's own: a busy machine holds such a timer back.
    const readings = await host.executeAsync(
      `const done = arguments[0];
       const readings = [];
       const bar = (id) => document.querySelector('[data-testid="' + id + '"]');
       const finish = () => {
         observer.disconnect();
         clearTimeout(limit);
         done(readings);
       };
       const read = () => {
         const reading = {
           title: bar('player-bar-title').textContent,
           time: bar('player-bar-time').textContent,
           first: window.__played[0]?.currentTime,
         };
         const last = readings.at(-1);
         if (!last || last.title !== reading.title || last.time !== reading.time) readings.push(reading);
         if (reading.title.includes('1000')) finish();
       };
       const observer = new MutationObserver(read);
       for (const id of ['player-bar-title', 'player-bar-time'])
         observer.observe(bar(id), { subtree: true, childList: true, characterData: true });
       const limit = setTimeout(finish, 15000);
       read();`,
    );
    const last = readings.at(-1);
    if (last.title !== '2 — тон 1000') {
      const seen = { ...(await players()), program: host.lastOutput() };
      assert.fail(`the second track never came: ${JSON.stringify(readings.slice(-3))} ${JSON.stringify(seen)}`);
    }
    assert.ok(
      readings.some((r) => r.title === '1 — тон 440'),
      `the bar never showed the first track: ${JSON.stringify(readings)}`,
    );
    // A crossfade, not a cut at the end: with a 2 s crossfade the bar switches while the 6 s first
    // track still plays, and no earlier than 2 s before its end. Judged by the first track's own
    // position then, since a page a busy machine holds back for seconds shows none of its times in
    // between. Where within those 2 s it switches is the engine's unit tests' concern: such a page
    // hears the track's time late and switches later.
    const switchedAt = readings.find((r) => r.title === '2 — тон 1000').first;
    assert.ok(
      switchedAt >= 3.95 && switchedAt < 5.95,
      `the first track's player stood at ${switchedAt} s when the bar switched: ${JSON.stringify(readings)}`,
    );

    await host.switchTo(stage);
    await host.settle(1500);
    windowScreenshot(findWindows('Tarvelo — Сцена')[0], join(ARTIFACTS, 'music-stage-visualizer.png'));
    const frames = await host.execute('return window.__frames');
    const loud = frames.filter((f) => f.playing && f.loudest > 100);
    assert.ok(
      loud.some((f) => f.trackId === 'pt-0'),
      `no loud frames of the first track: ${frames.length} frames`,
    );
    assert.ok(
      loud.some((f) => f.trackId === 'pt-1'),
      `no loud frames of the second track: ${frames.length} frames`,
    );
    const playing = await onOperator('return document.querySelector(\'[data-testid="player-bar-play"]\').title');
    assert.equal(playing, 'Пауза');
    // The stage window covers the operator's on this one screen: the page draws its own picture.
    writeFileSync(
      join(ARTIFACTS, 'music-console-host.png'),
      Buffer.from(await host.request('GET', host.s('/screenshot')), 'base64'),
    );
  });
});
