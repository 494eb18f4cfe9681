import { describe, expect, test, vi } from 'vitest';
import { watch } from 'vue';
import { BATCH_GAP_MS, FLOOD_PER_SECOND, type ModerationAction } from './chat-moderation-store';
import { FLOOD_TEXT } from './flood-watch';
import { FRAME_MS, message, session } from './testing/fake-chat-panel';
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
  await vi.advanceTimersByTimeAsync(FRAME_MS);
  expect(panel.moderation.messages.filter((m) => [11, 16].includes(m.id)).map((m) => [m.id, m.status])).toEqual([
    [16, 'pending'],
    [11, 'approved'],
  ]);
});

describe('a fast chat', () => {
  const numbered = (from: number, to: number, status = 'pending') =>
    Array.from({ length: to - from + 1 }, (_, i) => message(from + i, status));

  test('pushed messages are applied together at a frame, a batch at most every 100 ms', async () => {
    const { panel, realtime } = await mounted(TWO_CHATS);
    await panel.list.selectChat(1);
    const applied: number[] = [];
    watch(
      () => panel.moderation.messages,
      (list) => applied.push(list.length),
      { flush: 'sync' },
    );
    for (const m of numbered(100, 399)) realtime.handlers.onModerationMessage!(m);
    expect(applied).toEqual([]);
    await vi.advanceTimersByTimeAsync(FRAME_MS);
    expect(applied).toEqual([303]);
    realtime.handlers.onModerationMessage!(message(400));
    realtime.handlers.onModerationMessage!(message(100, 'approved'));
    // The next batch waits for a frame 100 ms after the one before.
    await vi.advanceTimersByTimeAsync(100 - FRAME_MS);
    expect(applied).toEqual([303]);
    await vi.advanceTimersByTimeAsync(2 * FRAME_MS);
    expect(applied).toEqual([303, 304]);
    expect(panel.moderation.messages.find((m) => m.id === 100)!.status).toBe('approved');
  });

  test('the panel holds the newest 5000 and says when the chat has more', async () => {
    const { panel, realtime } = await mounted({ chats: [session(1)], data: { 1: { messages: numbered(1, 4999) } } });
    await panel.list.selectChat(1);
    expect([panel.moderation.messages.length, panel.moderation.more]).toEqual([4999, false]);
    for (const m of numbered(5000, 5009)) realtime.handlers.onModerationMessage!(m);
    await vi.advanceTimersByTimeAsync(FRAME_MS);
    const ids = panel.moderation.messages.map((m) => m.id);
    expect([ids.length, ids[0], ids.at(-1), panel.moderation.more]).toEqual([5000, 5009, 10, true]);
    // A message older than all those held does not come back.
    realtime.handlers.onModerationMessage!(message(3, 'approved'));
    await vi.advanceTimersByTimeAsync(BATCH_GAP_MS + FRAME_MS);
    expect([panel.moderation.messages.length, panel.moderation.messages.at(-1)!.id]).toEqual([5000, 10]);
  });

  test.each<[string, Parameters<typeof mounted>[0], number, boolean]>([
    [
      'a chat whose count says more: the panel says so',
      { chats: [session(1, { messagesCount: 5001 })], data: TWO_CHATS.data },
      3,
      true,
    ],
    [
      'a chat of exactly 5000: all held',
      { chats: [session(1, { messagesCount: 5000 })], data: { 1: { messages: numbered(1, 5000) } } },
      5000,
      false,
    ],
    [
      'a chat of 6000: the newest 5000, and it says so',
      { chats: [session(1, { messagesCount: 6000 })], data: { 1: { messages: numbered(1, 6000) } } },
      5000,
      true,
    ],
  ])('%s', async (_, options, held, more) => {
    const { panel } = await mounted(options);
    await panel.list.selectChat(1);
    expect([panel.moderation.messages.length, panel.moderation.more]).toEqual([held, more]);
  });

  test('a service that ignores the limit is cut to the newest 5000 all the same, and the list says so', async () => {
    const { panel, api } = await mounted({
      chats: [session(1), session(2)],
      data: { 1: { messages: numbered(1, 6000) }, 2: TWO_CHATS.data![2] },
    });
    api.listMessages.mockImplementation(async (id: number) => ({ data: id === 1 ? numbered(1, 6000) : [message(21)] }));
    await panel.list.selectChat(1);
    expect([panel.moderation.messages.length, panel.moderation.messages.at(-1)!.id, panel.moderation.more]).toEqual([
      5000,
      1001,
      true,
    ]);
    await panel.list.selectChat(2);
    expect(panel.moderation.more).toBe(false);
  });

  test('a moderation action reloads no more than the newest 5000', async () => {
    const { panel, api } = await mounted({ chats: [session(1)], data: { 1: { messages: numbered(1, 6000) } } });
    await panel.list.selectChat(1);
    api.listMessages.mockClear();
    await panel.moderation.moderate(panel.moderation.messages[0]!, 'approve');
    expect(api.listMessages.mock.calls).toEqual([[1, 'all', 5000]]);
    expect(panel.moderation.messages.length).toBe(5000);
  });

  test('a flood is told once, in the log and the notice line, and again only after a minute of calm', async () => {
    const { panel, realtime, logged, deps } = await mounted(TWO_CHATS);
    let now = Date.parse('2026-06-20T19:00:00Z');
    deps.now = () => new Date(now);
    await panel.list.selectChat(1);
    let next = 1000;
    const frame = async (count: number) => {
      for (const m of numbered(next, next + count - 1)) realtime.handlers.onModerationMessage!(m);
      next += count;
      await vi.advanceTimersByTimeAsync(BATCH_GAP_MS + FRAME_MS);
      now += BATCH_GAP_MS + FRAME_MS;
    };
    await frame(FLOOD_PER_SECOND);
    expect(logged).toEqual([]);
    await frame(1);
    expect([logged, panel.feedback.noticeText]).toEqual([[FLOOD_TEXT], FLOOD_TEXT]);
    // Two minutes more of it, a flooding frame every five seconds.
    for (let second = 5; second <= 120; second += 5) {
      now += 5000;
      await frame(200);
    }
    now += 60_000 - BATCH_GAP_MS - FRAME_MS - 1;
    await frame(200);
    expect(logged).toEqual([FLOOD_TEXT]);
    now += 60_000 - BATCH_GAP_MS - FRAME_MS;
    await frame(200);
    expect(logged).toEqual([FLOOD_TEXT, FLOOD_TEXT]);
  });

  test('a poll that hands back messages already held is no flood', async () => {
    const held = numbered(1, 600);
    const { panel, realtime, logged } = await mounted({ chats: [session(1)], data: { 1: { messages: held } } });
    await panel.list.selectChat(1);
    for (const m of held) realtime.handlers.onModerationMessage!({ ...m, status: 'approved' });
    await vi.advanceTimersByTimeAsync(FRAME_MS);
    expect([logged, panel.moderation.approved.length]).toEqual([[], 600]);
  });
});
