// A page-side entry for driving the exports from a browser test: the real client, the real
// builder and the real download, against whatever service the test names.
import { ChatApi } from '../../chat/client/chat-api';
import { createPageTokenStore } from '../../core/api/token-store';
import { runChatExport } from '../../chat/export/chat-exports';
import type { ExportKind } from '../../chat/export/export-names';

export async function exportInPage(
  kind: ExportKind,
  {
    base,
    token,
    chat,
    now,
  }: { base: string; token: string; chat: { id: number; title: string; publicCode: string }; now: string },
) {
  const tokens = createPageTokenStore();
  await tokens.setToken(token, new URL(base).origin);
  const api = new ChatApi({ baseUrl: base, tokenStore: tokens });
  const messages = (await api.listMessages(chat.id, 'all')).data;
  return runChatExport(kind, chat, messages, { api, now: () => new Date(now) });
}
