import { describe, expect, test } from 'vitest';
import { freshPanelEachTest, mountedPanel as mounted, TWO_CHATS } from './testing/mounted-panel';

freshPanelEachTest();

describe('participants', () => {
  test('blocking and unblocking change the row at once after the service agrees', async () => {
    const { panel, api } = await mounted(TWO_CHATS);
    await panel.list.selectChat(1);
    await panel.people.openParticipants();
    await panel.people.toggleBlock(panel.people.participants[0]!);
    expect(api.blockParticipant).toHaveBeenCalledWith(1, 1, 'Заблокирован оператором');
    expect(panel.people.participants[0]).toMatchObject({
      bannedAt: '2026-06-20T19:07:00.000Z',
      bannedReason: 'Заблокирован оператором',
    });
    expect(panel.feedback.noticeText).toBe('Участник заблокирован');
    await panel.people.toggleBlock(panel.people.participants[1]!);
    expect(api.unblockParticipant).toHaveBeenCalledWith(1, 2);
    expect(panel.people.participants[1]).toMatchObject({ bannedAt: null, bannedReason: null });
    expect(panel.feedback.noticeText).toBe('Блокировка снята');
  });

  test('a refused block leaves the row as it was', async () => {
    const { panel, api } = await mounted(TWO_CHATS);
    await panel.list.selectChat(1);
    api.blockParticipant.mockRejectedValueOnce(new Error('Нет доступа'));
    await panel.people.toggleBlock(panel.people.participants[0]!);
    expect(panel.people.participants[0]!.bannedAt).toBeNull();
    expect(panel.feedback.errorText).toBe('Нет доступа');
  });

  test('opening the window loads the participants afresh, loading meanwhile', async () => {
    const { panel, api } = await mounted(TWO_CHATS);
    await panel.list.selectChat(1);
    const opening = panel.people.openParticipants();
    expect([panel.people.participantsOpen, panel.people.participantsLoading]).toEqual([true, true]);
    await opening;
    expect(panel.people.participantsLoading).toBe(false);
    expect(api.listParticipants).toHaveBeenCalledTimes(2);
  });
});
