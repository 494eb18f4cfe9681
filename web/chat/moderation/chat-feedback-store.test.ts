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
