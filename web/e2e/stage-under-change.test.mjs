// The stage while the operator edits the program under it, and what it shows for bad or missing
// content: blocks are followed by their id, late answers never win, and nothing leaves the screen.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { ARTIFACTS, openStage, showOf, stageSuite } from './support/stage-session.mjs';

const W = 1920;

const splash = (id, title) => ({ type: 'splash', id, title, color: '#1e3a8a' });
const video = { type: 'video', id: 'v', title: 'Видео', mediaId: 'v1', loop: true };
const EMERGENCY_VIDEO = {
  mediaId: 'v1',
  kind: 'video',
  loop: true,
  title: 'Техническая пауза',
  subtitle: 'Скоро продолжим',
};

/** Holds a write on the media list from the harness tab, so the stage's reads of it wait. */
const HOLD_MEDIA_LIST = (ms) =>
  new Promise((resolve, reject) => {
    const open = indexedDB.open('tarvelo-media', 2);
    open.onupgradeneeded = () => {
      for (const name of ['blobs', 'meta'])
        if (!open.result.objectStoreNames.contains(name)) open.result.createObjectStore(name);
    };
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const store = db.transaction('meta', 'readwrite').objectStore('meta');
      const end = Date.now() + ms;
      const spin = () => {
        if (Date.now() < end) store.get('spin').onsuccess = spin;
        else {
          db.close();
          window.__holdEnded = true;
        }
      };
      spin();
      resolve();
    };
  });

describe('the stage under a changing program (web mode)', () => {
  const suite = stageSuite();

  const headingOf = (s) => s.visibleLayer().locator('h1').textContent();

  for (const [name, before, after, index, expected] of [
    [
      'a removed current block leaves the stage',
      [splash('a', 'Первый'), splash('b', 'Второй'), splash('c', 'Третий')],
      [splash('a', 'Первый'), splash('c', 'Третий')],
      1,
      'Третий',
    ],
    [
      'a new program at the same index shows its own block',
      [splash('a', 'Первый'), splash('b', 'Второй')],
      [splash('x', 'Новый'), splash('y', 'Другой')],
      1,
      'Другой',
    ],
  ]) {
    test(name, async () => {
      const s = await openStage(suite.browser, suite.origin);
      await s.sync(showOf(before, 0), 1);
      await s.stage.waitForFunction(
        (t) => document.querySelector('.stage-layer.visible h1')?.textContent === t,
        before[1].title,
      );
      await s.sync(showOf(after, 0), index);
      await s.stage.waitForFunction(
        (t) => document.querySelector('.stage-layer.visible h1')?.textContent === t,
        expected,
      );
      await s.stage.waitForTimeout(400);
      assert.equal(await headingOf(s), expected);
      assert.equal(await s.stage.locator('.stage-layer.visible').count(), 1);
      await s.context.close();
    });
  }

  test('the only block removed leaves a black stage', async () => {
    const s = await openStage(suite.browser, suite.origin);
    await s.sync(showOf([splash('a', 'Единственный')], 0), 0);
    await s.visibleLayer().locator('.splash').waitFor();
    await s.sync(showOf([], 0), -1);
    await s.stage.locator('.stage-layer .splash').waitFor({ state: 'detached' });
    await s.context.close();
  });

  for (const [name, blocks, index] of [
    ['moved to the front', [video, splash('a', 'Первый')], 0],
    ['with a block inserted before it', [splash('n', 'Новый'), splash('a', 'Первый'), video], 2],
  ]) {
    test(`a playing video ${name} keeps its element and its time`, async () => {
      const s = await openStage(suite.browser, suite.origin);
      await s.sync(showOf([splash('a', 'Первый'), video], 0), 1);
      await s.stage.waitForFunction(() => document.querySelector('.stage-layer.visible video')?.currentTime > 1.5);
      await s
        .visibleLayer()
        .locator('video')
        .evaluate((el) => (el.dataset.marker = 'same'));
      await s.sync(showOf(blocks, 0), index);
      await s.stage.waitForTimeout(700);
      const [marker, time] = await s
        .visibleLayer()
        .locator('video')
        .evaluate((el) => [el.dataset.marker, el.currentTime]);
      assert.equal(marker, 'same', 'the video was not reloaded');
      assert.ok(time > 1.5, `the video restarted at ${time}`);
      const beat = await s.nextHeartbeat();
      assert.equal(beat.index, index, 'the stage follows the new index');
      await s.context.close();
    });
  }

  test('a lookup that a sync overtook does not overwrite the newer path', async () => {
    const s = await openStage(suite.browser, suite.origin);
    const late = { type: 'video', id: 'nv', title: 'Новое видео', mediaId: 'newvid', loop: true };
    await s.harness.evaluate(HOLD_MEDIA_LIST, 1500);
    await s.sync(showOf([late], 0), 0, { mediaPaths: {} });
    await s.stage.waitForTimeout(300);
    await s.sync(showOf([late], 0), 0, { mediaPaths: { newvid: 'clip.mp4' } });
    await s.stage.waitForFunction(() => document.querySelector('.stage-layer.visible video')?.currentTime > 0.2);
    // The held read ends at 1.5 s; its answer (the bare id) must change nothing: once the hold is
    // over, a short look for a change that must not come.
    await s.harness.waitForFunction(() => window.__holdEnded === true);
    await s.stage.waitForTimeout(700);
    const src = await s
      .visibleLayer()
      .locator('video')
      .evaluate((el) => el.currentSrc);
    assert.match(src, /\/media\/clip\.mp4$/);
    assert.deepEqual(
      (await s.received()).filter((m) => m.command === 'tarvelo:mediaError'),
      [],
    );
    await s.context.close();
  });

  test('a sync during an emergency video keeps the video and its time; a real change replaces it', async () => {
    const s = await openStage(suite.browser, suite.origin);
    const show = showOf([splash('a', 'Первый')], 0);
    await s.sync(show, 0, { emergencySplash: EMERGENCY_VIDEO });
    await s.send('emergencySplash', EMERGENCY_VIDEO);
    await s.stage.waitForFunction(() => document.querySelector('.emergency-video')?.currentTime > 1.5);
    const emergency = s.stage.locator('.emergency-video');
    await emergency.evaluate((el) => (el.dataset.marker = 'same'));
    await s.sync(show, 0, { emergencySplash: { ...EMERGENCY_VIDEO }, overlay: 'emergency' });
    await s.sync(show, 0, { emergencySplash: { ...EMERGENCY_VIDEO }, overlay: 'emergency' });
    await s.stage.waitForTimeout(700);
    const [marker, time] = await emergency.evaluate((el) => [el.dataset.marker, el.currentTime]);
    assert.equal(marker, 'same', 'the emergency video was not replaced');
    assert.ok(time > 1.5, `the emergency video restarted at ${time}`);

    await s.sync(show, 0, { emergencySplash: { ...EMERGENCY_VIDEO, title: 'Перерыв' }, overlay: 'emergency' });
    await s.stage.waitForFunction(() => document.querySelector('.caption-title')?.textContent === 'Перерыв');
    await s.context.close();
  });

  test('unreadable custom colours draw the default palette without a page error', async () => {
    const s = await openStage(suite.browser, suite.origin);
    const errors = [];
    s.stage.on('pageerror', (error) => errors.push(error.message));
    const bad = {
      type: 'visualizer',
      id: 'vz',
      title: 'Анимация',
      preset: 'bars',
      palette: 'custom',
      colors: ['#zzz', 12, 'red'],
      background: 7,
      sensitivity: 1,
      smoothing: 0.72,
      glow: 0.65,
      randomize: false,
    };
    await s.sync(showOf([bad], 0), 0);
    await s.harness.evaluate(() => {
      setInterval(() => {
        const bins = Array.from({ length: 64 }, () => 220);
        window.send('tarvelo:visualizerFrame', {
          bins,
          trackId: 't1',
          title: '',
          artist: '',
          playing: true,
          path: '',
          time: 1,
        });
      }, 50);
    });
    const canvas = s.visibleLayer().locator('canvas');
    await canvas.waitFor();
    // The violet palette's first colour (#8b7bff) tops the bars once they have risen to the frames.
    await s.stage.waitForFunction(() => {
      const el = document.querySelector('.stage-layer.visible canvas');
      const { data } = el.getContext('2d').getImageData(0, 0, el.width, el.height);
      let count = 0;
      for (let i = 0; i < data.length; i += 4) {
        if (Math.abs(data[i] - 0x8b) < 24 && Math.abs(data[i + 1] - 0x7b) < 24 && data[i + 2] > 220) count += 1;
      }
      return count > 1000;
    });
    await s.stage.screenshot({ path: `${ARTIFACTS}/stage-visualizer-bad-colours.png` });
    assert.deepEqual(errors, []);
    assert.ok((await s.nextHeartbeat()).render?.fps > 0, 'render statistics go on');
    await s.context.close();
  });

  test('an emergency image whose file is missing shows the card', async () => {
    const s = await openStage(suite.browser, suite.origin);
    await s.sync(showOf([splash('a', 'Первый')], 0), 0);
    await s.send('emergencySplash', {
      mediaId: 'gone',
      kind: 'image',
      loop: true,
      title: 'Техническая пауза',
      subtitle: 'Скоро продолжим',
    });
    // The image is tried first; once its file is found missing only the card stands.
    await s.stage.waitForFunction(
      () => document.querySelector('.emergency-card') && !document.querySelector('.emergency img'),
    );
    assert.equal(await s.stage.locator('.card-title').textContent(), 'Техническая пауза');
    await s.stage.waitForTimeout(500);
    await s.stage.screenshot({ path: `${ARTIFACTS}/stage-emergency-missing-image.png` });
    await s.context.close();
  });

  const LONG_TITLE =
    'Торжественное вручение дипломов выпускникам факультета международных отношений и мировой экономики';
  const LONG_WORD = 'Превысокомногорассмотрительствующий'.repeat(3);

  /** Every heading's box and its text's full width lie within 5 % of the width on each side. */
  async function assertInsideMargins(page, selector, what) {
    const boxes = await page.locator(selector).evaluateAll((els) =>
      els.map((el) => {
        const r = el.getBoundingClientRect();
        const range = document.createRange();
        range.selectNodeContents(el);
        const t = range.getBoundingClientRect();
        return {
          left: Math.min(r.left, t.left),
          right: Math.max(r.right, t.right),
          overflow: el.scrollWidth - el.clientWidth,
        };
      }),
    );
    assert.ok(boxes.length > 0, `${what}: nothing measured`);
    for (const box of boxes) {
      assert.ok(box.left >= W * 0.05 - 0.5 && box.right <= W * 0.95 + 0.5, `${what}: ${JSON.stringify(box)}`);
      assert.ok(box.overflow <= 0, `${what}: the text overflows its box by ${box.overflow} px`);
    }
  }

  test('long titles and long words stay inside the side margins', async () => {
    const s = await openStage(suite.browser, suite.origin);
    const blocks = [
      ['title', splash('t', LONG_TITLE)],
      ['word', splash('w', LONG_WORD)],
      ['pause', { type: 'pause', id: 'p', label: LONG_WORD }],
    ];
    await s.sync(
      showOf(
        blocks.map(([, b]) => b),
        0,
      ),
      0,
    );
    for (const [i, [name]] of blocks.entries()) {
      await s.send('tarvelo:seek', { index: i });
      await s.stage.waitForFunction((n) => document.querySelector('.stage-layer.visible h1') && n >= 0, i);
      await s.stage.waitForTimeout(400);
      await assertInsideMargins(s.stage, '.stage-layer.visible h1', name);
      await s.stage.screenshot({ path: `${ARTIFACTS}/stage-margins-${name}.png` });
    }
    await s.send('emergencySplash', { mediaId: '', kind: '', loop: true, title: LONG_WORD, subtitle: LONG_TITLE });
    await s.stage.locator('.emergency-card').waitFor();
    await s.stage.waitForTimeout(500);
    await assertInsideMargins(s.stage, '.card-title, .card-subtitle', 'emergency card');
    await s.stage.screenshot({ path: `${ARTIFACTS}/stage-margins-emergency.png` });
    await s.context.close();
  });

  test('a chat block whose service does not answer shows its fallback card inside the margins', async () => {
    const s = await openStage(suite.browser, suite.origin);
    await s.sync(showOf([{ type: 'chat', id: 'c', title: 'Чат #12', chatSessionId: 12, publicCode: 'ABC' }], 0), 0);
    await s.visibleLayer().locator('.chat-screen .fallback-text', { hasText: 'Чат временно недоступен' }).waitFor();
    await assertInsideMargins(
      s.stage,
      '.stage-layer.visible .fallback-title, .stage-layer.visible .fallback-text',
      'chat',
    );
    await s.context.close();
  });
});
