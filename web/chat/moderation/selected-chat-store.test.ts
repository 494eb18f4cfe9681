import { describe, expect, test, vi } from 'vitest';
import { session } from './testing/fake-chat-panel';
import { freshPanelEachTest, mountedPanel as mounted, TWO_CHATS, type PanelStores } from './testing/mounted-panel';

freshPanelEachTest();

describe('status and screen', () => {
  test.each<[string, string, (s: PanelStores) => Promise<void>, string, string]>([
    ['draft', 'Запустить', (s) => s.chat.start(), 'live', 'Чат запущен — гости могут писать'],
    ['live', 'Пауза', (s) => s.chat.togglePause(), 'paused', 'Приём сообщений приостановлен'],
    ['paused', 'Продолжить', (s) => s.chat.togglePause(), 'live', 'Чат запущен — гости могут писать'],
    ['live', 'Остановить', (s) => s.chat.stopChat(), 'finished', 'Чат завершён'],
  ])('a %s chat: «%s» sets the status and reloads the chat', async (status, _, press, sent, notice) => {
    const { panel, api } = await mounted({ chats: [session(1, { status })] });
    await panel.list.selectChat(1);
    api.getSession.mockClear();
    await press(panel);
    expect(api.setStatus).toHaveBeenCalledWith(1, sent);
    expect(panel.feedback.noticeText).toBe(notice);
    expect(api.getSession).toHaveBeenCalledTimes(1);
  });

  test('stopping asks first; a no changes nothing', async () => {
    const { panel, api, askConfirm } = await mounted({ chats: [session(1)], confirm: false });
    await panel.list.selectChat(1);
    await panel.chat.stopChat();
    expect(askConfirm).toHaveBeenCalledWith(
      'Остановить чат? Гости больше не смогут писать, а на экране появится «Было здорово!». Переписку и фото можно будет скачать во вкладке «Экспорт».',
      { okLabel: 'Остановить', cancelLabel: 'Отмена', danger: true },
    );
    expect(api.setStatus).not.toHaveBeenCalled();
  });

  test('the screen buttons act only while the chat runs', async () => {
    const { panel, api } = await mounted({ chats: [session(1, { status: 'finished' }), session(2)] });
    await panel.list.selectChat(1);
    await panel.chat.showOnScreen('wall');
    expect(api.screenWall).not.toHaveBeenCalled();
    await panel.list.selectChat(2);
    await panel.chat.showOnScreen('wall');
    expect(panel.feedback.noticeText).toBe('На экране — лента сообщений');
    await panel.chat.showOnScreen('qr');
    expect(api.screenClear).toHaveBeenCalledWith(2);
    expect(panel.feedback.noticeText).toBe('На экране — QR и приглашение');
  });
});

describe('the guest link', () => {
  test('the guest link goes to the clipboard; a refusal leaves a lasting error', async () => {
    const { panel, copied, deps } = await mounted(TWO_CHATS);
    await panel.list.selectChat(1);
    await panel.chat.copyGuestLink();
    expect(copied).toEqual(['https://chat.test/c/c1']);
    expect(panel.feedback.noticeText).toBe('Ссылка скопирована');
    deps.copyText = async () => Promise.reject(new Error('denied'));
    await panel.chat.copyGuestLink();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(panel.feedback.errorText).toBe('Не удалось скопировать ссылку');
  });
});
