import assert from 'node:assert/strict';
import { test } from 'node:test';
import { matchSteps } from './soak-steps.mjs';

const step = (t0, sig, excused = false) => ({ t0, sig, excused });
const change = (t, sig) => ({ t, sig });

test('a batch taken before the stage showed its last step keeps that step for the next batch', () => {
  const first = matchSteps([step(0, 'a'), step(700, 'b')], [change(280, 'a')]);
  assert.deepEqual(first.latencies, [280]);
  assert.deepEqual(first.missed, []);
  assert.deepEqual(first.pending, [step(700, 'b')]);
  const second = matchSteps(
    [...first.pending, step(1400, 'c')],
    [...first.changes, change(990, 'b'), change(1690, 'c')],
    { all: true },
  );
  assert.deepEqual(second.latencies, [290, 290]);
  assert.deepEqual(second.missed, []);
});

test('a block shown after the next step was asked for is late, not missed', () => {
  const first = matchSteps([step(0, 'a'), step(700, 'b')], [change(900, 'a')]);
  assert.deepEqual([first.latencies, first.missed], [[900], []]);
  assert.deepEqual(first.pending, [step(700, 'b')]);
  const second = matchSteps(first.pending, [...first.changes, change(1300, 'b')], { all: true });
  assert.deepEqual([second.latencies, second.missed], [[600], []]);
});

test('a step not shown yet keeps the steps after it for the next batch, even those already shown', () => {
  const first = matchSteps([step(0, 'a'), step(700, 'b'), step(1400, 'c')], [change(300, 'a'), change(1700, 'c')]);
  assert.deepEqual(first.latencies, [300, 300]);
  assert.deepEqual(first.pending, []);
  assert.deepEqual(first.missed, [{ sig: 'b', seen: [] }]);
  const open = matchSteps([step(0, 'a'), step(700, 'b'), step(1400, 'c')], [change(300, 'a')]);
  assert.deepEqual(open.pending, [step(700, 'b'), step(1400, 'c')]);
});

test('a block the stage went past without showing is missed, with what it showed instead', () => {
  const { latencies, missed } = matchSteps(
    [step(0, 'a'), step(700, 'b'), step(1400, 'c'), step(2100, 'd')],
    [change(300, 'a'), change(1900, 'c'), change(2500, 'd')],
    { all: true },
  );
  assert.deepEqual(latencies, [300, 500, 400]);
  assert.deepEqual(missed, [{ sig: 'b', seen: [] }]);
});

test('a step that never shows does not end the window of the one before it', () => {
  const { latencies, missed } = matchSteps(
    [step(0, 'a'), step(700, 'b'), step(1400, 'c')],
    [change(1000, 'a'), change(1700, 'c')],
    { all: true },
  );
  assert.deepEqual(latencies, [1000, 300]);
  assert.deepEqual(missed, [{ sig: 'b', seen: ['a'] }]);
});

test('an excused step is neither timed nor missed when its block does not show', () => {
  const { latencies, missed } = matchSteps([step(0, 'a', true)], [], { all: true });
  assert.deepEqual([latencies, missed], [[], []]);
});
