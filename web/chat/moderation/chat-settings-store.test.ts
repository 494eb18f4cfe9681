import { describe, expect, test } from 'vitest';
import { session } from './testing/fake-chat-panel';
import { freshPanelEachTest, mountedPanel as mounted, TWO_CHATS } from './testing/mounted-panel';

freshPanelEachTest();

describe('saving the settings', () => {
  test.each<[number, number]>([
    [0, 1],
    [-5, 1],
    [5000, 2000],
    [300, 300],
    [Number.NaN, 1],
  ])('a length of %s is sent as %s', async (typed, sent) => {
    const { panel, api } = await mounted(TWO_CHATS);
    await panel.list.selectChat(1);
    panel.settings.form.maxMessageLength = typed;
    await panel.settings.saveSettings();
    expect(api.updateSession.mock.calls[0]![1].max_message_length).toBe(sent);
  });

  test('sends trimmed texts and the theme, keeps a logo text through saves, and reloads the chat', async () => {
    const { panel, api, state } = await mounted({
      chats: [session(1, { welcomeMessage: ' Пишите! ', theme: { logoText: 'А+И', fontScale: 1.15 } })],
    });
    await panel.list.selectChat(1);
    panel.settings.form.title = '  Новое имя  ';
    panel.settings.form.moderation = 'off';
    api.getSession.mockImplementation(async (id: number) => ({
      data: { ...state.chats.find((c) => c.id === id)!, title: 'Новое имя', moderation: 'off' },
    }));
    await panel.settings.saveSettings();
    expect(api.updateSession).toHaveBeenCalledWith(1, {
      title: 'Новое имя',
      welcome_message: 'Пишите!',
      moderation: 'off',
      allow_questions: true,
      max_message_length: 500,
      theme: {
        primaryColor: '#7a6bff',
        background: '#0f1117',
        fontScale: 1.15,
        showAvatars: true,
        showQr: true,
        animate: true,
        showTitle: true,
        logoText: 'А+И',
      },
    });
    expect(panel.feedback.noticeText).toBe('Настройки сохранены — экран обновится сам');
    expect([panel.chat.moderationOff, panel.settings.saving]).toEqual([true, false]);
    await panel.settings.saveSettings();
    expect(api.updateSession.mock.calls[1]![1].theme.logoText).toBe('А+И');
  });

  test("a refused save keeps the operator's values", async () => {
    const { panel, api } = await mounted(TWO_CHATS);
    await panel.list.selectChat(1);
    panel.settings.form.title = 'Моё';
    api.updateSession.mockRejectedValueOnce(new Error('Название слишком длинное'));
    await panel.settings.saveSettings();
    expect([panel.settings.form.title, panel.feedback.errorText, panel.settings.saving]).toEqual([
      'Моё',
      'Название слишком длинное',
      false,
    ]);
  });
});
