import { describe, expect, test } from 'vitest';
import { inTimeZone } from '../export/time-zone.test-support';
import { authorOf, chatAvatar, messageTime, personAvatar, screenModeLabel, statusLabel } from './chat-labels';
import { message } from './testing/fake-chat-panel';

describe('labels', () => {
  test.each([
    ['draft', 'Черновик'],
    ['live', 'В эфире'],
    ['paused', 'Пауза'],
    ['finished', 'Завершён'],
    ['archived', 'Архив'],
    ['deleted', 'deleted'],
  ])('status %s reads %s', (status, label) => expect(statusLabel(status)).toBe(label));

  test.each([
    ['welcome_qr', 'QR / приглашение'],
    ['wall', 'Лента сообщений'],
    ['highlighted_message', 'Выделенное сообщение'],
    ['waiting', 'Ожидание'],
    ['closed', 'Приём завершён'],
    ['fallback', 'Заставка (нет сети)'],
    ['question', 'Экран чата'],
    ['anything', 'Экран чата'],
  ])('screen mode %s reads %s', (mode, label) => expect(screenModeLabel(mode)).toBe(label));
});

describe('avatars', () => {
  test("a chat square: the sum of the title's codes modulo 360 and its first character", () => {
    // "АБ": 1040 + 1041 = 2081, 2081 mod 360 = 281.
    expect(chatAvatar('АБ')).toEqual({ letter: 'А', background: 'hsl(281 60% 45%)' });
    expect(chatAvatar('')).toEqual({ letter: '', background: 'hsl(0 60% 45%)' });
  });

  test.each<[string | undefined, string, number]>([
    ['  аня ', 'А', [...'аня'].reduce((s, c) => s + c.codePointAt(0)!, 0) % 360],
    ['', 'Г', 1043 % 360],
    [undefined, 'Г', 1043 % 360],
    ['😀 Оля', '😀', [...'😀 Оля'].reduce((s, c) => s + c.codePointAt(0)!, 0) % 360],
  ])('a person %j: %s on hue %s and hue + 40', (name, letter, hue) => {
    expect(personAvatar(name)).toEqual({
      letter,
      background: `linear-gradient(135deg, hsl(${hue} 68% 58%), hsl(${(hue + 40) % 360} 68% 46%))`,
    });
  });

  test('a missing or blank author is "Гость"', () => {
    expect(authorOf(message(1, 'pending', { participant: { name: '  ' } }))).toBe('Гость');
    expect(authorOf(message(1, 'pending', { participant: undefined }))).toBe('Гость');
    expect(authorOf(message(1, 'pending', { participant: { name: ' Ира ' } }))).toBe('Ира');
  });
});

describe('message time', () => {
  inTimeZone('Europe/Moscow');
  test.each<[unknown, string]>([
    ['2026-06-20T18:05:00Z', '21:05'],
    ['2026-06-20T21:00:00Z', '00:00'],
    ['вчера', ''],
    [null, ''],
  ])('%j shows %j', (at, shown) => expect(messageTime(at)).toBe(shown));
});
