import assert from 'node:assert/strict';
import { test } from 'node:test';
import { lineCounter, ranWithin, silenceStart } from './soak-hangs.mjs';

test('a silence is dated by the last beat before it, with or without the new page beating yet', () => {
  const hung = [0, 3000, 6000, 9000];
  assert.equal(silenceStart(hung, 20000), 9000);
  assert.equal(silenceStart([...hung, 21000, 24000], 25000), 9000);
  assert.equal(silenceStart([...hung, 21000, 24000], 16000), 9000);
  // A beat a little late is no silence; none at all is no answer either.
  assert.equal(silenceStart([0, 3000, 8500, 11500], 12000), null);
  assert.equal(silenceStart([], 12000), null);
  assert.equal(silenceStart([5000], 4000), null);
});

test('a line is counted once, also when a chunk ends inside it', () => {
  const chunks = [];
  const count = lineCounter(chunks, 'page ended');
  assert.equal(count(), 0);
  chunks.push('x page ended y page en');
  assert.equal(count(), 1);
  chunks.push('ded z');
  assert.equal(count(), 2);
  assert.equal(count(), 2);
  chunks.push('page', ' ended', 'page ended');
  assert.equal(count(), 4);
});

test("a page's main thread ran in a span only when two readings in it differ", () => {
  const readings = [
    { t: 0, pid: 7, ticks: 100 },
    { t: 1000, pid: 7, ticks: 150 },
    { t: 2000, pid: 7, ticks: 150 },
    { t: 3000, pid: 7, ticks: 150 },
    { t: 3000, pid: 8, ticks: 5 },
    { t: 4000, pid: 8, ticks: 9 },
  ];
  assert.equal(ranWithin(readings, 7, 0, 1500), true);
  assert.equal(ranWithin(readings, 7, 1500, 3500), false);
  assert.equal(ranWithin(readings, 8, 2500, 4500), true);
  assert.equal(ranWithin(readings, 7, 2500, 3500), null);
  assert.equal(ranWithin(readings, 9, 0, 5000), null);
});
