import { describe, expect, test, vi } from 'vitest';
import { freshPanelEachTest, mountedPanel as mounted, TWO_CHATS } from './testing/mounted-panel';

freshPanelEachTest();

describe('notices', () => {
  test('each notice is cleared by its own timer, even after a newer one', async () => {
    const { panel } = await mounted(TWO_CHATS);
    await panel.list.selectChat(1);
    await panel.chat.copyGuestLink();
    await vi.advanceTimersByTimeAsync(1000);
    await panel.chat.showOnScreen('wall');
    await vi.advanceTimersByTimeAsync(2999);
    expect(panel.feedback.noticeText).toBe('На экране — лента сообщений');
    await vi.advanceTimersByTimeAsync(1);
    expect(panel.feedback.noticeText).toBeNull();
  });
});

describe('the note of fields left out', () => {
  const NOTE = 'Сервер прислал поля неверного типа, они пропущены — ';

  test('each list names its own: a clean answer clears its part alone, and the same record is named once', async () => {
    const { panel } = await mounted();
    panel.feedback.noteFaults('chats', ['чат «Чат 1»: messagesCount']);
    panel.feedback.noteFaults('chat', ['чат «Чат 1»: messagesCount']);
    panel.feedback.noteFaults('messages', ['сообщение 4 не показано: body']);
    expect(panel.feedback.errorText).toBe(`${NOTE}чат «Чат 1»: messagesCount; сообщение 4 не показано: body`);
    panel.feedback.noteFaults('messages', []);
    expect(panel.feedback.errorText).toBe(`${NOTE}чат «Чат 1»: messagesCount`);
    panel.feedback.noteFaults('chats', []);
    panel.feedback.noteFaults('chat', []);
    expect(panel.feedback.errorText).toBeNull();
  });

  test('an error that stays until replaced gives way to a new note, not to the same one again', async () => {
    const { panel } = await mounted();
    panel.feedback.noteFaults('messages', ['сообщение 4 не показано: body']);
    panel.feedback.showErrorText('Не удалось скопировать ссылку', { sticky: true });
    panel.feedback.noteFaults('messages', ['сообщение 4 не показано: body']);
    expect(panel.feedback.errorText).toBe('Не удалось скопировать ссылку');
    panel.feedback.noteFaults('messages', ['сообщение 5 не показано: participant']);
    expect(panel.feedback.errorText).toBe(`${NOTE}сообщение 5 не показано: participant`);
  });
});
