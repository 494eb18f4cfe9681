// The program measures its render path a moment after its first start on a display and keeps the
// result in its cache folder; a benchmark waits for that before it measures anything itself.
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { waitFor } from '../../tests/e2e/support/host.mjs';

/** The probe's record in the program's folders `root`. */
export const renderPathRecord = (root) => join(root, 'cache', 'app.tarvelo.desktop.webview', 'render-path');

export function renderPathMeasured(host) {
  return waitFor(() => existsSync(renderPathRecord(host.root)), {
    what: 'the render path probe',
    timeout: 120000,
    interval: 200,
  });
}

/** The path the program takes after its probe in folders `root`, as the bare references name it. */
export function chosenRenderPath(root) {
  const record = readFileSync(renderPathRecord(root), 'utf8');
  const rate = (name) => Number(new RegExp(`^${name}_fps=(.*)$`, 'm').exec(record)?.[1]);
  // As the program chooses: canvases on the processor must draw 5 % more frames than WebKit's own
  // choice; the processor alone is never taken.
  return rate('processor_canvas') > rate('composited') * 1.05 ? 'processor_canvas' : 'composited';
}
