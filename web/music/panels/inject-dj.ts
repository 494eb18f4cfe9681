import { inject } from 'vue';
import { DJ_PANEL_KEY, type DjPanel } from './use-dj-panel';

/** The DJ panel's controller, for the panel's own parts. */
export function injectDj(): DjPanel {
  const dj = inject(DJ_PANEL_KEY);
  if (!dj) throw new Error('DJ panel part outside the DJ panel');
  return dj;
}
