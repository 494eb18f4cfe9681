// What the operator must be able to read and reach in both themes and at the smallest window.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { webModeSuite } from './support/web-mode.mjs';

const SMALLEST = { width: 960, height: 640 };

/**
 * The WCAG contrast ratio of an element's text against what lies behind it: the backgrounds of the
 * element and its ancestors composited from the first opaque one (a gradient counts by its first stop).
 */
function textContrast(element) {
  const parse = (text) =>
    text
      .match(/rgba?\(([^)]+)\)/)?.[1]
      .split(',')
      .map(Number) ?? [0, 0, 0, 0];
  const rgba = (text) => {
    const [r, g, b, a = 1] = parse(text);
    return [r, g, b, a];
  };
  const layers = [];
  for (let node = element; node; node = node.parentElement) {
    const style = getComputedStyle(node);
    const layer = style.backgroundImage.includes('gradient')
      ? rgba(style.backgroundImage)
      : rgba(style.backgroundColor);
    if (layer[3] > 0) layers.push(layer);
    if (layer[3] >= 1) break;
  }
  let base = [255, 255, 255];
  for (const [r, g, b, a] of layers.reverse()) base = [r, g, b].map((c, i) => c * a + base[i] * (1 - a));
  const [r, g, b, a] = rgba(getComputedStyle(element).color);
  const text = [r, g, b].map((c, i) => c * a + base[i] * (1 - a));
  const luminance = (rgb) =>
    rgb
      .map((c) => c / 255)
      .map((c) => (c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4))
      .reduce((sum, c, i) => sum + c * [0.2126, 0.7152, 0.0722][i], 0);
  const [light, dark] = [luminance(text), luminance(base)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
}

describe('legibility of the console', () => {
  const suite = webModeSuite();

  async function openConsole(theme, viewport = { width: 1280, height: 800 }) {
    const context = await suite.browser.newContext({ viewport });
    await context.addInitScript((chosen) => localStorage.setItem('tarvelo.theme', chosen), theme);
    const page = await context.newPage();
    await page.goto(`${suite.server.origin}/index.html?server=`);
    await page.locator('[data-ready="true"]').waitFor();
    return { context, page };
  }

  const CASES = [
    { what: 'the player bar title', open: async () => {}, target: (page) => page.getByTestId('player-bar-title') },
    {
      what: 'a toggled-on control',
      open: (page) => page.getByTestId('toggle-emergency-settings').click(),
      target: (page) => page.getByTestId('splash-kind-text'),
    },
    { what: 'the red blackout button', open: async () => {}, target: (page) => page.getByTestId('black-screen') },
  ];
  for (const theme of ['dark', 'light']) {
    test(`texts stand out from their backgrounds in the ${theme} theme`, async () => {
      const { context, page } = await openConsole(theme);
      const faint = [];
      for (const { what, open, target } of CASES) {
        await open(page);
        const ratio = await target(page).evaluate(textContrast);
        if (ratio < 3) faint.push(`${what}: contrast ${ratio.toFixed(2)}`);
        await page.keyboard.press('Escape');
      }
      assert.deepEqual(faint, []);
      await context.close();
    });
  }

  test("the chat panel's emoji icon has a glyph, not the missing-glyph box", async () => {
    const { context, page } = await openConsole('light');
    await page.getByTestId('left-nav').getByRole('button', { name: 'Чаты' }).click();
    const drawsAsMissing = (icon, text) => {
      const draw = (glyph) => {
        const canvas = document.createElement('canvas');
        canvas.width = canvas.height = 64;
        const ctx = canvas.getContext('2d');
        ctx.font = `48px ${getComputedStyle(icon).fontFamily}`;
        ctx.textBaseline = 'top';
        ctx.fillText(glyph, 4, 4);
        return ctx.getImageData(0, 0, 64, 64).data.join();
      };
      // A private-use character that no font draws shows what a missing glyph looks like here.
      return draw(text ?? icon.textContent.trim()) === draw('\u{10FFFD}');
    };
    const icon = page.locator('.chat-panel__gate-icon');
    assert.equal(
      await icon.evaluate(drawsAsMissing, '\u{10FFFC}'),
      true,
      'another unassigned character draws as the missing glyph',
    );
    assert.equal(await icon.evaluate(drawsAsMissing), false);
    await context.close();
  });

  test('the empty music library stays inside the DJ panel in the smallest window', async () => {
    const { context, page } = await openConsole('dark', SMALLEST);
    await page.getByTestId('left-nav').getByRole('button', { name: 'DJ' }).click();
    const box = (id) => page.getByTestId(id).boundingBox();
    await page.getByTestId('dj-empty').waitFor();
    const [empty, browser, bar] = [await box('dj-empty'), await box('dj-browser'), await box('player-bar')];
    assert.ok(
      empty.y + empty.height <= browser.y + browser.height + 0.5,
      `the empty note ends at ${empty.y + empty.height}, the library at ${browser.y + browser.height}`,
    );
    assert.ok(browser.y + browser.height <= bar.y + 0.5, 'the library ends above the player bar');
    await context.close();
  });
});
