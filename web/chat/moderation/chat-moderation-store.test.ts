import { describe, expect, test, vi } from 'vitest';
import { MERGE_MS, type ModerationAction } from './chat-moderation-store';
import { message } from './testing/fake-chat-panel';
import { freshPanelEachTest, mountedPanel as mounted, TWO_CHATS } from './testing/mounted-panel';

freshPanelEachTest();

describe('moderating one message', () => {
  test.each<[ModerationAction, number, string, unknown[]]>([
    ['approve', 11, 'approved', [1, 11]],
    ['approveShow', 11, 'approved', [1, 11]],
    ['reject', 11, 'rejected', [1, 11, 'Отклонено оператором']],
    ['highlight', 13, 'approved', [1, 13]],
  ])('%s changes the card at once and calls the service', async (action, id, shown, args) => {
    const { panel, api } = await mounted(TWO_CHATS);
    await panel.list.selectChat(1);
    let answer: () => void = () => {};
    api[action].mockImplementationOnce(() => new Promise<void>((resolve) => (answer = resolve)));
    const done = panel.moderation.moderate(
      panel.moderation.messages.find((m) => m.id === id)!,
      action,
    );
    expect(panel.moderation.messages.find((m) => m.id === id)!.status).toBe(shown);
    answer();
    await done;
    expect(api[action]).toHaveBeenCalledWith(...args);
  });

  test('a refusal puts the message back under its old filter and shows the error for 6 s', async () => {
    const { panel, api } = await mounted(TWO_CHATS);
    await panel.list.selectChat(1);
    api.approve.mockRejectedValueOnce(new Error('Сообщение не найдено'));
    await panel.moderation.moderate(
      panel.moderation.messages.find((m) => m.id === 11)!,
      'approve',
    );
    expect(panel.moderation.messages.find((m) => m.id === 11)!.status).toBe('pending');
    expect(panel.feedback.errorText).toBe('Сообщение не найдено');
    await vi.advanceTimersByTimeAsync(5999);
    expect(panel.feedback.errorText).toBe('Сообщение не найдено');
    await vi.advanceTimersByTimeAsync(1);
    expect(panel.feedback.errorText).toBeNull();
  });

  test('a failure without a message shows "Ошибка"', async () => {
    const { panel, api } = await mounted(TWO_CHATS);
    await panel.list.selectChat(1);
    api.reject.mockRejectedValueOnce('boom');
    await panel.moderation.moderate(panel.moderation.messages[0]!, 'reject');
    expect(panel.feedback.errorText).toBe('Ошибка');
  });
});

test('a pushed copy older than a list asked for after it does not undo the list', async () => {
  const { panel, realtime } = await mounted(TWO_CHATS);
  await panel.list.selectChat(1);
  realtime.handlers.onModerationMessage!(message(11, 'pending'));
  await panel.moderation.moderate(
    panel.moderation.messages.find((m) => m.id === 11)!,
    'approve',
  );
  realtime.handlers.onModerationMessage!(message(16));
  await vi.advanceTimersByTimeAsync(MERGE_MS);
  expect(panel.moderation.messages.filter((m) => [11, 16].includes(m.id)).map((m) => [m.id, m.status])).toEqual([
    [16, 'pending'],
    [11, 'approved'],
  ]);
});
