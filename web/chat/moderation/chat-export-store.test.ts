import { describe, expect, test, vi } from 'vitest';
import { message, session } from './testing/fake-chat-panel';
import { freshPanelEachTest, mountedPanel as mounted, TWO_CHATS } from './testing/mounted-panel';

freshPanelEachTest();

describe('exports', () => {
  test('the flag holds while one runs, a second waits its turn, and the notice names the photo count', async () => {
    const photo = { id: 1, url: '/p/1.jpg' };
    const { panel, saveFile, saved } = await mounted({
      chats: [session(1, { publicCode: 'ab12' })],
      data: {
        1: {
          messages: [
            message(5, 'approved', {
              attachments: [photo, { ...photo, id: 2 }, { ...photo, id: 3, available: false }],
            }),
            message(6),
          ],
        },
      },
    });
    await panel.list.selectChat(1);
    let release: (value: boolean) => void = () => {};
    saveFile.mockImplementationOnce((file) => {
      saved.push({ fileName: file.fileName, filterName: file.filterName, filterExt: file.filterExt });
      return new Promise((resolve) => (release = resolve));
    });
    const running = panel.exports.runExport('zip');
    await vi.advanceTimersByTimeAsync(0);
    expect(panel.exports.exportRunning).toBe('zip');
    await panel.exports.runExport('csv');
    release(true);
    await running;
    expect(saved).toEqual([
      { fileName: 'chat-ab12-photos-2026-06-20_1907.zip', filterName: 'ZIP-архив', filterExt: 'zip' },
    ]);
    expect([panel.exports.exportRunning, panel.feedback.noticeText]).toEqual(['', 'Архив с фотографиями сохранён (2)']);
  });

  test('a cancelled save shows nothing; a failed fetch shows its error and clears the flag', async () => {
    const { panel, saveFile, api } = await mounted(TWO_CHATS);
    await panel.list.selectChat(1);
    saveFile.mockResolvedValueOnce(false);
    await panel.exports.runExport('pdf');
    expect([panel.feedback.noticeText, panel.feedback.errorText]).toEqual([null, null]);
    api.exportCsv.mockRejectedValueOnce(new Error('Экспорт недоступен'));
    await panel.exports.runExport('csv');
    expect([panel.feedback.errorText, panel.exports.exportRunning]).toEqual(['Экспорт недоступен', '']);
  });
});
