/** What the host tells when a window's page lost its web process ("web-process-ended"). */
export interface PageEnd {
  label: string;
  reason: 'crashed' | 'memory';
  /** The host loads the page again; false once the page kept dying right after its loads. */
  reloading: boolean;
}

export const PAGE_ENDED_EVENT = 'web-process-ended';

/** The host's record, or null for anything else. */
export function readPageEnd(payload: unknown): PageEnd | null {
  if (typeof payload !== 'object' || payload === null) return null;
  const { label, reason, reloading } = payload as Record<string, unknown>;
  if (typeof label !== 'string' || (reason !== 'crashed' && reason !== 'memory') || typeof reloading !== 'boolean') {
    return null;
  }
  return { label, reason, reloading };
}

const HOW = { crashed: 'аварийно завершилась', memory: 'превысила лимит памяти' } as const;

/** The log line for the stage page's end. */
export function stagePageEndLine(end: PageEnd): string {
  return end.reloading
    ? `Сцена: страница ${HOW[end.reason]} — перезагружаем, текущий блок вернётся сам`
    : `Сцена: страница ${HOW[end.reason]} сразу после перезагрузки — автоматическая перезагрузка остановлена. Нажмите «Переподключить»`;
}

/** The log line of a console whose page was loaded again after its own end; none for an ordinary start. */
export function consoleRecoveryLine(recoveredFrom: string): string | null {
  return recoveredFrom === 'crashed' || recoveredFrom === 'memory'
    ? `Консоль перезапущена: страница ${HOW[recoveredFrom]}`
    : null;
}
