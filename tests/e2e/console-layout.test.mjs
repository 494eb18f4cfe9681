// The console as a person sees it at the program's own window size: with the log open, the show
// sidebar's block list and the DJ panel's track list keep room for five rows; a start that fails
// its check shows one message in the preview, and its long error ends with an ellipsis.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { Host, waitFor } from './support/host.mjs';
import { findWindows, screenSize, windowScreenshot } from './support/x11.mjs';

const ARTIFACTS = fileURLToPath(new URL('../../test-results/', import.meta.url));
const OPERATOR_TITLE = 'Tarvelo — Оператор';
const ROWS = 5;
const DJ_ROW_PX = 44;
const LOG_PX = { open: 220, least: 120 };

// Every block asks for a video the library does not hold, so a start fails its check with one
// error per block: a text far wider than the status bar.
const BLOCKS = 12;
const program = {
  id: 'show-layout',
  title: 'Вечер выпускников',
  version: 1,
  blocks: Array.from({ length: BLOCKS }, (_, i) => ({
    type: 'video',
    id: `b-${i + 1}`,
    title: `Видео номер ${i + 1}`,
    mediaId: `missing-video-${i + 1}`,
  })),
};
const tracks = Array.from({ length: 12 }, (_, i) => ({
  id: `pt-${i}`,
  title: `Трек ${i + 1}`,
  artist: 'Оркестр',
  album: 'Альбом',
  path: `/nowhere/track-${i + 1}.mp3`,
  ext: 'mp3',
  duration: 180 + i,
  addedAt: i,
}));

/** The log keeps between its least and its own height, above the player and status bars. */
function logGaveWay({ log, status }) {
  assert.ok(log.height >= LOG_PX.least - 0.5 && log.height <= LOG_PX.open + 0.5, `log ${log.height} px`);
  assert.ok(log.bottom <= status.top + 0.5, `the log ends at ${log.bottom}, the status bar starts at ${status.top}`);
}

// Every text drawn under an element, with its box and whether it runs past its own element's box
// (cut off) and that element ends it with an ellipsis, which only a block box draws.
const textsScript = `
  const walker = document.createTreeWalker(document.querySelector(arguments[0]), NodeFilter.SHOW_TEXT);
  const out = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (!node.textContent.trim()) continue;
    const range = document.createRange();
    range.selectNodeContents(node);
    const r = range.getBoundingClientRect();
    const style = getComputedStyle(node.parentElement);
    if (r.width === 0 || r.height === 0 || style.visibility === 'hidden' || style.opacity === '0') continue;
    const own = node.parentElement.getBoundingClientRect();
    out.push({ text: node.textContent.trim(), top: r.top, bottom: r.bottom, left: r.left, right: r.right,
      cut: r.right > own.right + 0.5,
      ellipsis: style.textOverflow === 'ellipsis' && style.overflowX === 'hidden' &&
        ['block', 'inline-block', 'flow-root'].includes(style.display) });
  }
  return out;`;

/** Each pair of texts whose boxes cross. */
const crossings = (texts) =>
  texts.flatMap((a, i) =>
    texts
      .slice(i + 1)
      .filter((b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
      .map((b) => `«${a.text.slice(0, 40)}» over «${b.text.slice(0, 40)}»`),
  );

const rectsScript = `
  const rect = (el) => { if (!el) return null; const r = el.getBoundingClientRect();
    return { top: r.top, bottom: r.bottom, left: r.left, right: r.right, height: r.height, width: r.width }; };
  return Object.fromEntries(Object.entries(arguments[0]).map(([name, css]) => [name, rect(document.querySelector(css))]));`;

describe('the console layout at the program window size', () => {
  let host;
  let screen;
  const rects = (named) => host.execute(rectsScript, named);
  const textsIn = (css) => host.execute(textsScript, css);
  const picture = async (name) => {
    await host.settle();
    const file = join(ARTIFACTS, `${name}-${screen.join('x')}.png`);
    windowScreenshot(findWindows(OPERATOR_TITLE)[0], file);
    return file;
  };
  const selectPanel = async (label, ready) => {
    await host.execute('document.querySelector(`button[aria-label="${arguments[0]}"]`).click(); return true;', label);
    await waitFor(() => host.execute(`return !!document.querySelector(arguments[0])`, ready), {
      what: `the ${label} panel`,
    });
  };

  before(async () => {
    mkdirSync(ARTIFACTS, { recursive: true });
    screen = screenSize();
    host = await Host.start();
    await waitFor(() => host.consoleReady(), { what: 'the console' });
    await host.reloadWithStorage({ 'tarvelo:player-tracks': tracks, 'tarvelo:program': program });
    await waitFor(
      () => host.execute('return document.querySelectorAll(\'[data-testid="block-list"] button\').length', BLOCKS),
      { what: 'the program in the sidebar' },
    ).then((count) => assert.equal(count, BLOCKS));
    await host.execute('document.querySelector(\'[data-testid="log-toggle"]\').click(); return true;');
    await waitFor(() => host.execute('return !!document.querySelector(\'[data-testid="log-panel"]\')'), {
      what: 'the log panel',
    });
  });
  after(async () => {
    await host?.stop();
  });

  test('the window opens at 1280 × 800 wherever the screen holds it', async () => {
    const inner = await host.execute('return [window.innerWidth, window.innerHeight]');
    if (screen[0] >= 1280 && screen[1] >= 800) assert.deepEqual(inner, [1280, 800]);
    else process.stdout.write(`# the ${screen.join(' × ')} screen gives a ${inner.join(' × ')} window\n`);
  });

  test('the show sidebar keeps five blocks in view under the open log', async () => {
    await selectPanel('Шоу', '[data-testid="sidebar-show"]');
    const r = await rects({
      sidebar: '[data-testid="sidebar-show"]',
      first: '[data-testid="block-list"] li:nth-child(1)',
      fifth: `[data-testid="block-list"] li:nth-child(${ROWS})`,
      log: '[data-testid="log-panel"]',
      status: '[data-testid="status-bar"]',
    });
    const file = await picture('layout-show-sidebar');
    // What the sidebar shows without scrolling.
    const shownTop = r.sidebar.top;
    const shownBottom = Math.min(r.sidebar.bottom, r.log.top);
    assert.ok(
      r.first.top >= shownTop && r.fifth.bottom <= shownBottom + 0.5,
      `blocks 1 to ${ROWS} stand at ${r.first.top}..${r.fifth.bottom}, the sidebar shows ${shownTop}..${shownBottom} (${file})`,
    );
    logGaveWay(r);
  });

  test('the DJ track list keeps five rows under the cover and title and the open log', async () => {
    await selectPanel('DJ', '[data-testid="dj-row"]');
    const r = await rects({
      hero: '[data-testid="dj-hero"]',
      title: '[data-testid="dj-title"]',
      list: '[data-testid="dj-list"]',
      row: '[data-testid="dj-row"]',
      log: '[data-testid="log-panel"]',
      status: '[data-testid="status-bar"]',
    });
    const file = await picture('layout-dj-panel');
    assert.equal(r.row.height, DJ_ROW_PX);
    assert.ok(r.list.top >= r.hero.bottom, `the list starts at ${r.list.top}, above the hero's end ${r.hero.bottom}`);
    assert.ok(r.title.bottom <= r.hero.bottom, 'the title row sits in the hero');
    const shown = Math.min(r.list.bottom, r.log.top) - r.list.top;
    assert.ok(
      shown >= ROWS * DJ_ROW_PX - 1,
      `the track list shows ${shown} px, ${(shown / DJ_ROW_PX).toFixed(1)} rows (${file})`,
    );
    logGaveWay(r);
  });

  test('a start that fails its check shows one message in the preview and an ellipsis in the status bar', async () => {
    await selectPanel('Шоу', '[data-testid="preview-area"]');
    await host.execute('document.querySelector(\'[data-testid="primary-action"]\').click(); return true;');
    await waitFor(() => host.execute('return !!document.querySelector(\'[data-testid="preview-fallback"]\')'), {
      what: 'the failed start in the preview',
    });
    const file = await picture('layout-failed-start');
    const preview = await textsIn('[data-testid="preview-area"]');
    assert.deepEqual(crossings(preview), [], `texts drawn over each other in the preview (${file})`);
    assert.ok(
      preview.some((t) => t.text.includes('Ошибка сцены')),
      `the error message in ${JSON.stringify(preview)}`,
    );

    const bar = await textsIn('[data-testid="status-bar"]');
    assert.deepEqual(crossings(bar), [], `texts drawn over each other in the status bar (${file})`);
    const error = await host.execute(`
      const bar = document.querySelector('[data-testid="status-bar"]');
      const item = [...bar.children].find((el) => el.textContent.trim().startsWith('Блок «'));
      return { title: item.title, text: item.textContent.trim(), right: item.getBoundingClientRect().right,
        barRight: bar.getBoundingClientRect().right };`);
    assert.ok(error.text.startsWith(`Блок «Видео номер 1»: видео не найдено в медиатеке`), error.text);
    assert.ok(
      error.right <= error.barRight + 0.5,
      `the error ends at ${error.right}, past the bar's ${error.barRight}`,
    );
    const cut = bar.filter((t) => t.cut).map((t) => [t.text, t.ellipsis ? 'with an ellipsis' : 'without one']);
    assert.deepEqual(cut, [[error.text, 'with an ellipsis']], `the texts cut off (${file})`);
    const log = await host.execute('return document.querySelector(\'[data-testid="log-text"]\').textContent');
    assert.equal(error.title, error.text, 'the whole error is the tooltip');
    assert.ok(log.includes(error.text), 'the whole error is in the log');
  });
});
