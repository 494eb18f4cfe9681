import { StageCommand } from '../core/bridge/commands';
import type { MediaErrorPayload } from '../core/bridge/payloads';
import { hasSource } from './media-start';

export interface ReportableVideo {
  dataset: DOMStringMap;
  getAttribute(name: string): string | null;
  readonly error: { code: number; message?: string } | null;
  readonly currentSrc?: string;
}

/**
 * Tells the operator once per element that a video does not play. An element emptied on purpose
 * has no source and is not reported; the hints are loaded only when a video really fails.
 */
export async function reportVideoError(
  el: ReportableVideo,
  send: (command: typeof StageCommand.mediaError, payload: MediaErrorPayload) => void,
): Promise<void> {
  if (!hasSource(el) || el.dataset.errorReported === '1') return;
  el.dataset.errorReported = '1';
  const { diagnoseVideoFailure } = await import('../core/media/video-support');
  const info = await diagnoseVideoFailure(el);
  console.error('[stage] video error', info.code, info.hint, info.message);
  send(StageCommand.mediaError, { kind: 'video', code: info.code, codeLabel: info.codeLabel, hint: info.hint });
}
