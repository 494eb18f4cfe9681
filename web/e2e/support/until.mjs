// Waits on a condition, never on the clock: polls `check` until it answers something truthy.
import { setTimeout as sleep } from 'node:timers/promises';

/**
 * The budget is sized for a loaded two-core machine: it costs nothing when the condition comes at
 * once, and a condition that never comes still fails within the test's own budget.
 */
export async function until(check, { timeout = 60000, interval = 100, what = 'condition' } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(interval);
  }
}
