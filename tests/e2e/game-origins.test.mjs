import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { Host, waitFor } from './support/host.mjs';
import { e2eBinary, fixturePackage, teamQuizPackage } from './support/game-packages.mjs';

const gameA = 'test.fixture-game';
const gameB = 'app.tarvelo.team-quiz';

// Puts the game's screen page in a frame, sandboxed as the stage and the editor dialog frame every game.
const frameGame = `
  const [url, done] = arguments;
  document.querySelector('iframe.origin-probe')?.remove();
  const frame = document.createElement('iframe');
  frame.className = 'origin-probe';
  frame.sandbox = 'allow-scripts allow-same-origin allow-forms allow-pointer-lock';
  frame.addEventListener('load', () => done(true), { once: true });
  frame.src = url;
  document.body.appendChild(frame);`;

// Stores a mark in both kinds of storage of the frame's origin.
const storeMark = `
  const done = arguments[0];
  localStorage.setItem('mark', 'A');
  const opening = indexedDB.open('marks', 1);
  opening.onupgradeneeded = () => opening.result.createObjectStore('marks');
  opening.onerror = () => done('open failed: ' + opening.error);
  opening.onsuccess = () => {
    const write = opening.result.transaction('marks', 'readwrite');
    write.objectStore('marks').put('A', 'mark');
    write.oncomplete = () => { opening.result.close(); done('stored'); };
    write.onerror = () => done('write failed: ' + write.error);
  };`;

// What the frame's origin holds: the local mark and the IndexedDB mark, null where there is none.
const readMarks = `
  const done = arguments[0];
  (async () => {
    const local = localStorage.getItem('mark');
    // A database that is not there asks for an upgrade; refusing it leaves nothing behind.
    const db = await new Promise((resolve, reject) => {
      const opening = indexedDB.open('marks');
      opening.onupgradeneeded = () => opening.transaction.abort();
      opening.onsuccess = () => resolve(opening.result);
      opening.onerror = () => (opening.error?.name === 'AbortError' ? resolve(null) : reject(opening.error));
    });
    if (db === null) return { local, indexed: null };
    const read = db.transaction('marks').objectStore('marks').get('mark');
    const indexed = await new Promise((resolve) => { read.onsuccess = () => resolve(read.result ?? null); });
    db.close();
    return { local, indexed };
  })().then(done, (e) => done({ failed: String(e) }));`;

const fetchAnswer = `
  const [url, done] = arguments;
  fetch(url).then(async (r) => done({ status: r.status, body: await r.text() }), (e) => done({ failed: String(e) }));`;

describe('one origin per game', () => {
  let host;
  let rootA;
  let rootB;

  // Runs `script` inside a frame of `root`'s screen page on the operator's page.
  async function inGameFrame(root, script) {
    assert.equal(await host.executeAsync(frameGame, `${root}/screen/index.html`), true);
    await host.switchToFrame(await host.element('iframe.origin-probe'));
    try {
      // The game's page itself, not a refused load's empty document.
      assert.equal(await host.execute('return location.href'), `${root}/screen/index.html`);
      return await host.executeAsync(script);
    } finally {
      await host.switchToParentFrame();
    }
  }

  before(async () => {
    host = await Host.start({ program: e2eBinary });
    for (const pkgPath of [fixturePackage('1.0.0'), teamQuizPackage('1.0.0')]) {
      assert.equal((await host.invoke('install_game', { pkgPath })).error, undefined);
    }
    rootA = (await host.invoke('game_origin', { gameId: gameA })).value;
    rootB = (await host.invoke('game_origin', { gameId: gameB })).value;
  });
  after(async () => {
    await host?.stop();
  });

  test('each game lies on an origin of its own, the same for every window that asks', async () => {
    assert.notEqual(new URL(rootA).origin, new URL(rootB).origin);
    assert.equal((await host.invoke('game_origin', { gameId: gameA })).value, rootA);
    assert.deepEqual(await host.invoke('game_origin', { gameId: 'test.not-installed' }), {
      error: 'Игра не установлена',
    });
    const operator = await host.currentHandle();
    assert.deepEqual(await host.invoke('open_stage_window'), { value: null });
    const stage = await waitFor(async () => (await host.handles()).find((handle) => handle !== operator), {
      what: 'the stage',
    });
    await host.switchTo(stage);
    await host.waitForPage('stage');
    assert.equal((await host.invoke('game_origin', { gameId: gameA })).value, rootA);
    await host.switchTo(operator);
    assert.deepEqual(await host.invoke('close_stage_window'), { value: null });
  });

  // The operator's page was served before either game was installed: its frames load from spares it knew.
  test('game B never sees what game A stored in localStorage or IndexedDB', async () => {
    assert.equal(await inGameFrame(rootA, storeMark), 'stored');
    // A reads its own marks back in a new frame: the storage works, and it is A's.
    assert.deepEqual(await inGameFrame(rootA, readMarks), { local: 'A', indexed: 'A' });
    assert.deepEqual(await inGameFrame(rootB, readMarks), { local: null, indexed: null });
  });

  test("a path of game B asked on game A's origin is refused as any unknown address", async () => {
    const onA = (root) => `${new URL(rootA).origin}${new URL(root).pathname}`;
    const refused = await host.executeAsync(fetchAnswer, `${rootA}/no-such-file.json`);
    assert.equal(refused.status, 404);
    assert.equal((await host.executeAsync(fetchAnswer, `${rootB}/manifest.json`)).status, 200);
    assert.deepEqual(await host.executeAsync(fetchAnswer, `${onA(rootB)}/manifest.json`), refused);
    assert.deepEqual(await host.executeAsync(fetchAnswer, `${onA(rootB)}/screen/index.html`), refused);
  });

  test('a game removed and installed again comes back on a fresh origin, which the open page still frames', async () => {
    assert.deepEqual(await host.invoke('uninstall_game', { gameId: gameA }), { value: null });
    assert.equal((await host.invoke('install_game', { pkgPath: fixturePackage('1.0.1') })).error, undefined);
    const again = (await host.invoke('game_origin', { gameId: gameA })).value;
    assert.notEqual(new URL(again).origin, new URL(rootA).origin);
    assert.deepEqual(await inGameFrame(again, readMarks), { local: null, indexed: null });
  });
});
