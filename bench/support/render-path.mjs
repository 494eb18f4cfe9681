// The program measures its render path a moment after its first start on a display and keeps the
// result in its cache folder; a benchmark waits for that before it measures anything itself.
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { waitFor } from '../../tests/e2e/support/host.mjs';

export const renderPathRecord = (host) => join(host.root, 'cache', 'app.tarvelo.desktop.webview', 'render-path');

export function renderPathMeasured(host) {
  return waitFor(() => existsSync(renderPathRecord(host)), {
    what: 'the render path probe',
    timeout: 120000,
    interval: 200,
  });
}
