import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { ARTIFACTS, GAME_ORIGIN, openStage, showOf, stageSuite } from './support/stage-session.mjs';
import { until } from './support/until.mjs';

const splash = { type: 'splash', id: 's1', title: 'Открывающая заставка', color: '#1e3a8a' };
const video = { type: 'video', id: 'v', title: 'Видео', mediaId: 'v1', loop: true };
const pause = { type: 'pause', id: 'p', label: 'Пауза' };
const game = { type: 'game', id: 'g', title: 'Игра', gameId: 'org.example.quiz', config: { rounds: 2 } };

describe('stage page in web mode', () => {
  const suite = stageSuite();

  test('a splash stays through the transition, then the video fades in and plays', async () => {
    const s = await openStage(suite.browser, suite.origin);
    await s.sync(showOf([splash, video], 1500), 0);
    await s.visibleLayer().locator('.splash').waitFor();
    await s.send('tarvelo:stepChanged', { index: 1, phase: 'loading' });
    await s.stage.locator('.stage-layer:not(.visible) video').waitFor({ state: 'attached' });
    assert.equal(
      await s.visibleLayer().locator('.splash').count(),
      1,
      'the splash is still shown while the fade waits',
    );
    await s.visibleLayer().locator('video').waitFor();
    assert.match(await s.visibleLayer().evaluate((el) => getComputedStyle(el).animationName), /^layer-in/);
    await s.stage.waitForFunction(() => document.querySelector('.stage-layer.visible video')?.currentTime > 0.3);
    assert.equal(await s.stage.locator('.stage-layer:not(.visible) > *').count(), 0, 'the splash layer was emptied');
    await s.context.close();
  });

  for (const [name, profile, reducedMotion] of [
    ['the profile has no transitions', 'eco', 'no-preference'],
    ['the system asks for reduced motion', 'quality', 'reduce'],
  ]) {
    test(`no fade when ${name}`, async () => {
      const s = await openStage(suite.browser, suite.origin, { reducedMotion });
      await s.sync(showOf([splash, pause], 4000), 0, { renderProfile: profile });
      await s.visibleLayer().locator('.splash').waitFor();
      await s.send('tarvelo:stepChanged', { index: 1, phase: 'loading' });
      // The new block comes without the show's 4 s transition.
      await s.visibleLayer().locator('.pause').waitFor();
      const duration = await s.visibleLayer().evaluate((el) => getComputedStyle(el).animationDuration);
      const animation = await s.visibleLayer().evaluate((el) => getComputedStyle(el).animationName);
      assert.ok(animation === 'none' || duration === '1e-06s' || duration === '0s', `${animation} ${duration}`);
      await s.context.close();
    });
  }

  test('the black screen and each emergency form stand over a running video', async () => {
    const s = await openStage(suite.browser, suite.origin);
    await s.sync(showOf([video]), 0);
    await s.stage.waitForFunction(() => document.querySelector('.stage-layer.visible video')?.currentTime > 0.2);

    await s.send('blackScreen');
    await s.stage.locator('.stage-black').waitFor();
    assert.equal(
      await s.stage.locator('.stage-layer video').count(),
      0,
      'both layers are empty under the black screen',
    );
    await s.stage.screenshot({ path: `${ARTIFACTS}/stage-black.png` });

    const forms = [
      [
        'image',
        { kind: 'image', mediaId: 'img', title: 'Техническая пауза', subtitle: 'Скоро продолжим' },
        '.emergency-image',
        1,
      ],
      ['video', { kind: 'video', mediaId: 'v1', title: '   ', subtitle: '' }, '.emergency-video', 0],
      ['card', { kind: 'video', mediaId: '', title: 'Перерыв', subtitle: 'Скоро продолжим' }, '.emergency-card', 0],
    ];
    for (const [form, settings, selector, captions] of forms) {
      await s.send('emergencySplash', settings);
      await s.stage.locator(selector).waitFor();
      assert.equal(await s.stage.locator('.stage-black').count(), 0);
      assert.equal(await s.stage.locator('.emergency-caption').count(), captions, `${form} caption`);
      if (form === 'video') {
        await s.stage.waitForFunction(() => document.querySelector('.emergency-video')?.currentTime > 0.2);
        assert.deepEqual(await s.stage.locator('.emergency-video').evaluate((v) => [v.muted, v.volume]), [true, 0]);
      }
      if (form === 'card') assert.equal(await s.stage.locator('.card-brand').textContent(), 'Tarvelo');
      await s.stage.waitForTimeout(500);
      await s.stage.screenshot({ path: `${ARTIFACTS}/stage-emergency-${form}.png` });
    }

    await s.send('tarvelo:seek', { index: 0 });
    await s.visibleLayer().locator('video').waitFor();
    assert.equal(await s.stage.locator('.emergency').count(), 0);
    await s.context.close();
  });

  test('a broken file is reported to the operator once', async () => {
    const s = await openStage(suite.browser, suite.origin);
    await s.sync(showOf([{ type: 'video', id: 'b', title: 'Сломанное', mediaId: 'bad', loop: true }]), 0);
    await s.harness.waitForFunction(() => window.received.some((m) => m.command === 'tarvelo:mediaError'));
    await s.stage.waitForTimeout(1500);
    const reports = (await s.received()).filter((m) => m.command === 'tarvelo:mediaError');
    assert.equal(reports.length, 1);
    assert.equal(reports[0].payload.kind, 'video');
    assert.match(reports[0].payload.hint, /^Файл «broken\.mp4» не удалось воспроизвести/);
    await s.context.close();
  });

  test('a game speaks the frame protocol with its own frame only', async () => {
    const s = await openStage(suite.browser, suite.origin);
    await s.sync(showOf([splash, game]), 1);
    const frameEl = s.visibleLayer().locator('iframe.game-frame');
    await frameEl.waitFor();
    assert.equal(await frameEl.getAttribute('allow'), 'autoplay');
    const frame = () =>
      s.stage.frames().find((f) => f.url().startsWith(`${GAME_ORIGIN}/g/org.example.quiz/screen/index.html`));
    const inits = async () => (await frame().evaluate(() => window.received())).filter((m) => m.type === 'init');
    await until(async () => frame() && (await inits()).length > 0, { what: "the game frame's init" });
    assert.deepEqual(
      (await inits()).map((m) => [m.requestId, m.payload]),
      [['r1', { config: { rounds: 2 }, network: false, volume: 1 }]],
    );

    const beat = await s.nextHeartbeat();
    assert.deepEqual([beat.index, beat.phase], [1, 'active'], 'active before the game said ready');

    await frame().evaluate(() => {
      window.__beforeReload = true;
      location.reload();
    });
    await until(
      () =>
        frame()
          ?.evaluate(
            () => !window.__beforeReload && typeof window.received === 'function' && document.readyState === 'complete',
          )
          .catch(() => false),
      { what: 'the reloaded game frame' },
    );
    // Nothing to wait for when nothing comes: a short look for a second init that must not arrive.
    await new Promise((r) => setTimeout(r, 600));
    assert.equal((await inits()).length, 1, 'a reloaded frame gets no second init');

    await s.send('game:addScore', { team: 'A', points: 5 });
    await s.send('setStageVolume', { volume: 0.4 });
    const got = await until(
      async () => {
        const seen = await frame().evaluate(() => window.received());
        return seen.some((m) => m.type === 'command') && seen.some((m) => m.type === 'setVolume') && seen;
      },
      { what: 'the command and the volume in the game frame' },
    );
    assert.deepEqual(got.find((m) => m.type === 'command')?.payload, {
      name: 'addScore',
      args: { team: 'A', points: 5 },
    });
    assert.deepEqual(got.find((m) => m.type === 'setVolume')?.payload, { volume: 0.4 });

    await frame().evaluate(() =>
      window.report({ type: 'error', payload: { code: 'no_questions', message: 'Нет вопросов' } }),
    );
    assert.equal((await s.nextHeartbeat()).phase, 'fallback');
    await s.stage.evaluate(() => {
      const other = document.createElement('iframe');
      other.srcdoc = '<script>parent.postMessage({ type: "ready" }, "*")</script>';
      document.body.append(other);
    });
    assert.equal((await s.nextHeartbeat()).phase, 'fallback', 'a ready from another frame does not count');
    await frame().evaluate(() => window.report({ type: 'ready' }));
    assert.equal((await s.nextHeartbeat()).phase, 'active');
    await frame().evaluate(() => window.report({ type: 'stateChanged', payload: { state: 'black_screen' } }));
    // A look for a change that must not come.
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(await s.stage.locator('.stage-black').count(), 0, "a game's own state does not blank the stage");
    await frame().evaluate(() =>
      window.report({ type: 'error', payload: { code: 'crash', message: 'Сбой', fatal: true } }),
    );
    assert.equal((await s.nextHeartbeat()).phase, 'fallback');
    await s.context.close();
  });

  test('a sync with an edited block changes the shown one in place, dropping what was removed', async () => {
    const s = await openStage(suite.browser, suite.origin);
    const withImage = { type: 'splash', id: 'si', title: 'Зал', color: '#111827', imageId: 'img' };
    await s.sync(showOf([withImage]), 0);
    const box = s.visibleLayer().locator('.splash');
    await box.waitFor();
    await s.stage.waitForFunction(() =>
      getComputedStyle(document.querySelector('.stage-layer.visible .splash')).backgroundImage.includes('url('),
    );
    await box.evaluate((el) => (el.dataset.marker = 'same'));
    const { imageId, ...plain } = withImage;
    await s.sync(showOf([{ ...plain, title: 'Финал', color: '#14532d' }]), 0);
    await s.stage.waitForFunction(() => document.querySelector('.stage-layer.visible h1')?.textContent === 'Финал');
    assert.equal(await box.getAttribute('data-marker'), 'same', 'no reload');
    assert.deepEqual(
      await box.evaluate((el) => [getComputedStyle(el).backgroundImage, getComputedStyle(el).backgroundColor]),
      ['none', 'rgb(20, 83, 45)'],
    );
    await s.context.close();
  });

  test('each block type at 1920 × 1080', async () => {
    const s = await openStage(suite.browser, suite.origin);
    const blocks = [
      ['splash', splash, '.splash'],
      ['splash-image', { type: 'splash', id: 'si', title: 'Зал', color: '#111827', imageId: 'img' }, '.splash'],
      ['video', video, 'video'],
      ['music', { type: 'music', id: 'm', title: 'Музыка', mediaId: 'a1', loop: true }, '.music-black'],
      ['av', { type: 'av', id: 'av', title: 'Песня', audioId: 'a1', videoId: 'v1', loop: true }, 'video'],
      [
        'visualizer',
        {
          type: 'visualizer',
          id: 'vz',
          title: 'Анимация',
          preset: 'radial',
          palette: 'violet',
          sensitivity: 1,
          smoothing: 0.72,
          glow: 0.65,
          randomize: false,
        },
        'canvas',
      ],
      ['game', game, 'iframe'],
      ['chat', { type: 'chat', id: 'c', title: 'Чат #12', chatSessionId: 12, publicCode: 'ABC' }, '.chat-screen'],
      ['pause', pause, '.pause'],
    ];
    await s.sync(
      showOf(
        blocks.map(([, b]) => b),
        0,
      ),
      0,
    );
    await s.harness.evaluate(() => {
      let t = 0;
      setInterval(() => {
        t += 1;
        const bins = Array.from({ length: 64 }, (_, i) => 128 + 110 * Math.sin(t / 4 + i / 5));
        window.send('tarvelo:visualizerFrame', {
          bins,
          trackId: 't1',
          title: 'Вальс',
          artist: '',
          playing: true,
          path: '',
          time: t / 20,
        });
      }, 50);
    });
    for (const [i, [name, , selector]] of blocks.entries()) {
      await s.send('tarvelo:seek', { index: i });
      await s.visibleLayer().locator(selector).waitFor({ state: 'attached' });
      if (selector === 'video')
        await s.stage.waitForFunction(() => document.querySelector('.stage-layer.visible video')?.currentTime > 0.3);
      await s.stage.waitForTimeout(800);
      await s.stage.screenshot({ path: `${ARTIFACTS}/stage-${name}.png` });
    }
    const beat = await s.nextHeartbeat();
    assert.ok(beat.render === null || beat.render.width > 0);
    await s.context.close();
  });
});
