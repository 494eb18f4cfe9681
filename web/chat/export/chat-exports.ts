import type { ChatApi } from '../client/chat-api';
import { chatMessagesOf } from '../client/chat-message';
import type { ChatMessage, ChatSession } from '../client/chat-records';
import type { ChatPdfInput, ChatPdfOptions } from './chat-pdf';
import { exportFileName, shortDate, type ExportKind } from './export-names';
import { saveExportFile, type ExportFile } from './save-export';
import { countText, NOUNS } from '../../core/plural';

export interface ChatExportDeps {
  api: Pick<ChatApi, 'exportCsv' | 'exportPhotos' | 'listMessages'>;
  save?: (file: ExportFile) => Promise<boolean>;
  /** The PDF builder and its library are loaded on first use only. */
  loadPdfBuilder?: () => Promise<(input: ChatPdfInput, options?: ChatPdfOptions) => Promise<Uint8Array>>;
  now?: () => Date;
}

const isAvailable = (a: { available?: boolean }) => a.available !== false;
const isApproved = (m: ChatMessage) => m.status === 'approved';
const approvedOldestFirst = (messages: readonly ChatMessage[]) =>
  messages.filter(isApproved).sort((a, b) => a.id - b.id);

/** The photos of the published messages that are still there. */
export const photoCountOf = (messages: readonly ChatMessage[]) =>
  messages.filter(isApproved).reduce((sum, m) => sum + (m.attachments ?? []).filter(isAvailable).length, 0);

export function chatPdfInput(
  chat: Pick<ChatSession, 'title' | 'publicCode'>,
  messages: readonly ChatMessage[],
  now: Date,
): ChatPdfInput {
  const approved = approvedOldestFirst(messages);
  return {
    title: chat.title,
    publicCode: chat.publicCode,
    subtitle: `${countText(approved.length, NOUNS.message)} · ${shortDate(now)}`,
    messages: approved.map((m) => ({
      author: m.participant?.name?.trim() || 'Гость',
      createdAt: m.createdAt,
      text: typeof m.body === 'string' ? m.body : '',
      photoCount: (m.attachments ?? []).filter(isAvailable).length,
      isQuestion: m.type === 'question',
    })),
  };
}

const FILTERS: Record<ExportKind, { filterName: string; filterExt: string }> = {
  pdf: { filterName: 'PDF', filterExt: 'pdf' },
  csv: { filterName: 'Таблица CSV', filterExt: 'csv' },
  zip: { filterName: 'ZIP-архив', filterExt: 'zip' },
};

function noticeOf(kind: ExportKind, photoCount: number): string {
  if (kind === 'pdf') return 'PDF с перепиской сохранён';
  if (kind === 'csv') return 'Таблица CSV сохранена';
  return `Архив с фотографиями сохранён (${photoCount})`;
}

/**
 * Builds or fetches one export of a chat and saves it. Answers the notice to show once saved, or
 * null when the operator cancelled the save dialog; a failure rejects with its message. The PDF
 * prints the published messages as the service has them: `messages`, the panel's, may hold only
 * the newest of a long chat.
 */
export async function runChatExport(
  kind: ExportKind,
  chat: Pick<ChatSession, 'id' | 'title' | 'publicCode'>,
  messages: readonly ChatMessage[],
  deps: ChatExportDeps,
): Promise<string | null> {
  const now = (deps.now ?? (() => new Date()))();
  const save = deps.save ?? ((file: ExportFile) => saveExportFile(file));
  let data: Blob;
  if (kind === 'pdf') {
    const build = await (deps.loadPdfBuilder ?? (async () => (await import('./chat-pdf')).buildChatPdf))();
    const published = chatMessagesOf((await deps.api.listMessages(chat.id, 'approved'))?.data);
    data = new Blob([(await build(chatPdfInput(chat, published, now), { now })) as BlobPart], {
      type: 'application/pdf',
    });
  } else {
    data = kind === 'csv' ? await deps.api.exportCsv(chat.id) : await deps.api.exportPhotos(chat.id);
  }
  const saved = await save({ data, fileName: exportFileName(kind, chat.publicCode, now), ...FILTERS[kind] });
  return saved ? noticeOf(kind, photoCountOf(messages)) : null;
}
