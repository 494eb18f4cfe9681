// Which stage change answered which step of a soak run.

/**
 * Matches each step ({t0, sig, excused}) with the first change of the stage's picture ({t, sig})
 * to its block after it was asked for and before the stage showed a later step's block. Under load
 * the stage may show a block after the next step was already asked for: that step is late, not
 * missed; it is missed only when the stage went on to a later block without ever showing it (a load
 * that the next step overtook). From the first step not shown yet whose window is still open (no later
 * block has shown) on, the steps are handed back with the changes from then, for the next batch,
 * unless `all`.
 */
export function matchSteps(pending, changes, { all = false } = {}) {
  const latencies = [];
  const missed = [];
  // When the stage first showed each step's block; a step it never showed ends no window.
  const shownAt = pending.map(
    (step) => changes.find((change) => change.t >= step.t0 && change.sig === step.sig)?.t ?? null,
  );
  const ends = new Array(pending.length).fill(Infinity);
  for (let n = pending.length - 2; n >= 0; n -= 1) ends[n] = shownAt[n + 1] ?? ends[n + 1];
  let open = pending.length;
  for (let n = 0; n < pending.length; n += 1) {
    const step = pending[n];
    const inWindow = changes.filter((change) => change.t >= step.t0 && change.t < ends[n]);
    const hit = inWindow.find((change) => change.sig === step.sig);
    if (!hit && !all && ends[n] === Infinity) {
      open = n;
      break;
    }
    if (hit) latencies.push(hit.t - step.t0);
    else if (!step.excused) missed.push({ sig: step.sig, seen: inWindow.map((change) => change.sig) });
  }
  const rest = pending.slice(open);
  if (rest.length === 0) return { latencies, missed, pending: [], changes: [] };
  return { latencies, missed, pending: rest, changes: changes.filter((change) => change.t >= rest[0].t0) };
}
