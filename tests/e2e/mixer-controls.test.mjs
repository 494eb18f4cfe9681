// The mixer's faders and the equaliser's bands in the real program, worked with the real pointer
// through the X server as an operator's mouse would, and pictured in both themes.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { Host, waitFor } from './support/host.mjs';
import { findWindows, windowGeometry, windowScreenshot } from './support/x11.mjs';

const ARTIFACTS = fileURLToPath(new URL('../../test-results/', import.meta.url));
const xdotool = (...args) => execFileSync('xdotool', args.map(String), { encoding: 'utf8' });

describe('the mixer and the equaliser under the pointer', () => {
  let host;
  let window;
  /** Screen position of the page's (0, 0), found from where the page saw the pointer. */
  let origin;

  const page = (script, ...args) => host.execute(script, ...args);
  const click = (css) => page('document.querySelector(arguments[0]).click(); return true;', css);
  const box = (css) =>
    page(
      'const r = document.querySelector(arguments[0]).getBoundingClientRect(); return { x: r.left, y: r.top, w: r.width, h: r.height };',
      css,
    );
  const valueOf = (css) =>
    page('return Number(document.querySelector(arguments[0]).getAttribute("aria-valuenow"));', css);
  const toScreen = ({ x, y }) => [Math.round(origin.x + x), Math.round(origin.y + y)];
  const setTheme = (theme) =>
    page('document.documentElement.setAttribute("data-theme", arguments[0]); return true;', theme);

  before(async () => {
    // Without xdotool there is no real pointer, and nothing here would be shown: fail, never skip.
    xdotool('version');
    host = await Host.start();
    await host.waitForPage();
    window = await waitFor(() => findWindows('Tarvelo — Оператор')[0], { what: 'the operator window' });
    await page(
      `window.__pointerSeen = null;
       addEventListener('pointermove', (e) => { window.__pointerSeen = { x: e.clientX, y: e.clientY }; }, true);
       return true;`,
    );
    const geometry = windowGeometry(window);
    // Each probe goes to a new spot, so it always moves the pointer; a late event of an earlier
    // probe gives an origin the next probe does not confirm.
    for (let i = 0, last = null; !origin; i += 1) {
      assert.ok(i < 20, 'the page never saw the pointer where it was put');
      const probe = [geometry.X + 150 + 31 * i, geometry.Y + 120 + 17 * i];
      await page('window.__pointerSeen = null; return true;');
      xdotool('mousemove', '--sync', ...probe);
      const seen = await waitFor(() => page('return window.__pointerSeen'), { what: 'the page to see the pointer' });
      const found = { x: probe[0] - seen.x, y: probe[1] - seen.y };
      if (last && last.x === found.x && last.y === found.y) origin = found;
      last = found;
    }
    mkdirSync(ARTIFACTS, { recursive: true });
  });
  after(async () => {
    await host?.stop();
  });

  test('a fader follows a drag down and a click near its top, and tells the mixer', async () => {
    await click('[data-testid="player-bar-mixer"]');
    const fader = '[data-testid="fader-music"]';
    await waitFor(() => page('return !!document.querySelector(arguments[0])', fader), { what: 'the mixer' });
    assert.equal(await valueOf(fader), 80);
    const track = await box(fader);
    const knob = await box(`${fader} .vslider__knob`);
    // The knob stands where the value is: 80 % up the track.
    assert.ok(
      Math.abs(track.y + track.h - (knob.y + knob.h / 2) - track.h * 0.8) <= 2,
      JSON.stringify({ track, knob }),
    );

    const [x, top] = toScreen({ x: track.x + track.w / 2, y: track.y });
    const at = (ratio) => Math.round(top + track.h * (1 - ratio));
    xdotool('mousemove', '--sync', x, at(0.8));
    xdotool('mousedown', 1);
    for (const ratio of [0.7, 0.55, 0.4, 0.25]) xdotool('mousemove', '--sync', x, at(ratio));
    xdotool('mouseup', 1);
    await waitFor(async () => Math.abs((await valueOf(fader)) - 25) <= 2, {
      what: 'the fader to follow the drag down',
    });
    const stored = await page('return JSON.parse(localStorage.getItem("tarvelo:mixer")).channels.music.volume');
    assert.ok(Math.abs(stored - 0.25) <= 0.02, `stored ${stored}`);
    assert.match(
      await page('return document.querySelector(\'[data-testid="strip-music"] .strip__value\').textContent'),
      /^2[3-7]%$/,
    );

    xdotool('mousemove', '--sync', x, at(0.9));
    xdotool('click', 1);
    await waitFor(async () => Math.abs((await valueOf(fader)) - 90) <= 2, { what: 'the fader to jump to a click' });

    // Keys and the wheel work on the fader the pointer left focused.
    xdotool('key', 'Down');
    await waitFor(async () => Math.abs((await valueOf(fader)) - 89) <= 2, { what: 'a key to move the fader' });
    xdotool('click', 5);
    await waitFor(async () => Math.abs((await valueOf(fader)) - 88) <= 2, { what: 'the wheel to move the fader' });

    for (const theme of ['dark', 'light']) {
      await setTheme(theme);
      await host.settle();
      windowScreenshot(window, `${ARTIFACTS}mixer-${theme}.png`);
    }
    await setTheme('dark');
    await click('.mixer__close');
  });

  test('an equaliser band takes the value of a click and shows it', async () => {
    await click('[data-testid="player-bar-open"]');
    await waitFor(() => page('return !!document.querySelector("[title=\\"Эквалайзер\\"]")'), { what: 'the DJ panel' });
    await click('[title="Эквалайзер"]');
    const band = '[data-testid="eq-band-3"]';
    await waitFor(() => page('return !!document.querySelector(arguments[0])', band), { what: 'the equaliser' });
    assert.equal(await valueOf(band), 0);
    const track = await box(band);
    const [x, top] = toScreen({ x: track.x + track.w / 2, y: track.y });
    // Three quarters up a track of -12..+12 dB is +6 dB.
    xdotool('mousemove', '--sync', x, Math.round(top + track.h * 0.25));
    xdotool('click', 1);
    await waitFor(async () => (await valueOf(band)) === 6, { what: 'the band to take the click' });
    assert.equal(
      await page('return document.querySelectorAll(".eq__band")[3].firstElementChild.textContent.trim()'),
      '+6',
    );
    const knob = await box(`${band} .vslider__knob`);
    assert.ok(Math.abs(knob.y + knob.h / 2 - (track.y + track.h * 0.25)) <= 2, JSON.stringify({ track, knob }));

    for (const theme of ['dark', 'light']) {
      await setTheme(theme);
      await host.settle();
      windowScreenshot(window, `${ARTIFACTS}equaliser-${theme}.png`);
    }
    await setTheme('dark');
  });
});
