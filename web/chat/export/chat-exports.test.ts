import { describe, expect, test, vi } from 'vitest';
import type { ChatMessage } from '../client/chat-records';
import { chatPdfInput, photoCountOf, runChatExport } from './chat-exports';
import type { ChatPdfInput } from './chat-pdf';
import type { ExportFile } from './save-export';
import { inTimeZone } from './time-zone.test-support';

inTimeZone('Europe/Moscow');
const NOW = new Date('2026-06-20T21:04:00Z');
const CHAT = { id: 7, title: 'Свадьба', publicCode: 'ab12' };
const m = (id: number, extra: Partial<ChatMessage> = {}): ChatMessage => ({
  id,
  status: 'approved',
  isPublic: true,
  body: `m${id}`,
  participant: { name: 'Аня' },
  createdAt: '2026-06-20T18:00:00Z',
  ...extra,
});
const MESSAGES = [
  m(9, {
    attachments: [
      { id: 1, url: '/a' },
      { id: 2, url: '/b', available: false },
    ],
  }),
  m(3, { type: 'question', participant: { name: '  ' } }),
  m(5, { status: 'pending', attachments: [{ id: 3, url: '/c' }] }),
  m(4, { status: 'rejected' }),
  m(6, {
    body: undefined,
    attachments: [
      { id: 4, url: '/d' },
      { id: 5, url: '/e' },
    ],
  }),
];

test('the PDF takes the approved messages oldest first, with the chat and the date', () => {
  expect(chatPdfInput(CHAT, MESSAGES, NOW)).toEqual({
    title: 'Свадьба',
    publicCode: 'ab12',
    subtitle: '3 сообщения · 21.06.2026',
    messages: [
      { author: 'Гость', createdAt: '2026-06-20T18:00:00Z', text: 'm3', photoCount: 0, isQuestion: true },
      { author: 'Аня', createdAt: '2026-06-20T18:00:00Z', text: '', photoCount: 2, isQuestion: false },
      { author: 'Аня', createdAt: '2026-06-20T18:00:00Z', text: 'm9', photoCount: 1, isQuestion: false },
    ],
  });
  expect(photoCountOf(MESSAGES)).toBe(3);
});

describe('running an export', () => {
  function deps(saved = true) {
    const files: ExportFile[] = [];
    const csv = new Blob(['id;text']);
    const zip = new Blob([new Uint8Array([0x50, 0x4b])]);
    const build = vi.fn(async (_input: ChatPdfInput) => new Uint8Array([0x25, 0x50]));
    return {
      files,
      csv,
      zip,
      build,
      deps: {
        api: {
          exportCsv: vi.fn(async () => csv),
          exportPhotos: vi.fn(async () => zip),
          listMessages: vi.fn(async () => ({ data: MESSAGES })),
        },
        save: async (file: ExportFile) => (files.push(file), saved),
        loadPdfBuilder: async () => build,
        now: () => NOW,
      },
    };
  }

  test.each<['pdf' | 'csv' | 'zip', string, string, string, string]>([
    ['pdf', 'chat-ab12-2026-06-21_0004.pdf', 'PDF', 'pdf', 'PDF с перепиской сохранён'],
    ['csv', 'chat-ab12-2026-06-21_0004.csv', 'Таблица CSV', 'csv', 'Таблица CSV сохранена'],
    ['zip', 'chat-ab12-photos-2026-06-21_0004.zip', 'ZIP-архив', 'zip', 'Архив с фотографиями сохранён (3)'],
  ])('%s is saved as %s with the filter %s/%s', async (kind, fileName, filterName, filterExt, notice) => {
    const t = deps();
    await expect(runChatExport(kind, CHAT, MESSAGES, t.deps)).resolves.toBe(notice);
    expect(t.files).toHaveLength(1);
    expect(t.files[0]).toMatchObject({ fileName, filterName, filterExt });
  });

  test('the PDF prints the published messages the service holds, not the newest the panel holds', async () => {
    const t = deps();
    await runChatExport('pdf', CHAT, [m(12)], t.deps);
    expect(t.deps.api.listMessages).toHaveBeenCalledWith(7, 'approved');
    expect(t.build.mock.calls[0]![0]).toEqual(chatPdfInput(CHAT, MESSAGES, NOW));
  });

  test.each([
    ['no list', { data: null }],
    ['a list of no messages', { data: [null, 'x', { body: 'no id' }] }],
  ])('a service answering %s prints an empty chat', async (_, answer) => {
    const t = deps();
    t.deps.api.listMessages.mockResolvedValueOnce(answer as never);
    await runChatExport('pdf', CHAT, MESSAGES, t.deps);
    expect(t.build.mock.calls[0]![0]).toMatchObject({ subtitle: '0 сообщений · 21.06.2026', messages: [] });
  });

  test('the service bytes pass through untouched', async () => {
    const t = deps();
    await runChatExport('zip', CHAT, MESSAGES, t.deps);
    expect(t.files[0]!.data).toBe(t.zip);
  });

  test('a cancelled save answers no notice', async () => {
    await expect(runChatExport('csv', CHAT, MESSAGES, deps(false).deps)).resolves.toBeNull();
  });

  test.each([
    ['csv', 'exportCsv'],
    ['pdf', 'listMessages'],
  ] as const)(
    'a failing service request of the %s export rejects with its message and saves nothing',
    async (kind, call) => {
      const t = deps();
      t.deps.api[call].mockRejectedValueOnce(new Error('Ошибка сервера (500)'));
      await expect(runChatExport(kind, CHAT, MESSAGES, t.deps)).rejects.toThrow('Ошибка сервера (500)');
      expect(t.files).toHaveLength(0);
    },
  );
});
