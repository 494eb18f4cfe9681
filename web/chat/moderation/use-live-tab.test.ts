import { describe, expect, test } from 'vitest';
import { message } from './testing/fake-chat-panel';
import { actionsOf, emptyListText, photosOf } from './use-live-tab';
import { previewMessages, previewStatus } from './use-preview';

describe('message cards', () => {
  test.each<[string, string[]]>([
    ['pending', ['approveShow', 'approve', 'reject']],
    ['approved', ['highlight', 'reject']],
    ['rejected', ['approve']],
    ['deleted', []],
  ])('a %s message offers %j', (status, actions) => expect(actionsOf(status).map((a) => a.action)).toEqual(actions));

  test.each<[unknown, boolean | undefined, string | null]>([
    ['https://cdn.test/p.jpg', undefined, 'https://cdn.test/p.jpg'],
    ['HTTP://cdn.test/p.jpg', true, 'http://cdn.test/p.jpg'],
    ['/storage/p.jpg', undefined, 'https://svc.test/storage/p.jpg'],
    ['storage/p.jpg', undefined, 'https://svc.test/storage/p.jpg'],
    ['https://cdn.test/p.jpg', false, null],
    ['javascript:alert(1)', undefined, null],
    [' JaVaScRiPt:alert(1)', undefined, null],
    ['data:image/png;base64,AAAA', undefined, null],
    ['//evil.test/p.jpg', undefined, 'https://evil.test/p.jpg'],
    [42, undefined, null],
  ])('photo %j (available %j) shows as %j', (url, available, src) => {
    const photos = photosOf(
      message(1, 'approved', { attachments: [{ id: 7, url: url as string, available }] }),
      'https://svc.test/api/v1',
    );
    expect(photos).toEqual([{ key: 7, src }]);
  });

  test('a message whose attachments are not a list has no photos', () => {
    expect(photosOf(message(1, 'approved', { attachments: 'x' as never }), 'https://svc.test')).toEqual([]);
  });

  test.each<[Parameters<typeof emptyListText>[0], boolean, string]>([
    ['pending', false, 'Новых сообщений нет. Как только гость напишет — оно появится здесь.'],
    ['pending', true, 'Модерация выключена: сообщения публикуются сразу. Откройте «Опубликованные».'],
    ['approved', true, 'Пока никто не написал. Покажите гостям QR-код.'],
    ['rejected', false, 'Отклонённых сообщений нет.'],
  ])('an empty %s list (moderation off: %s) says %s', (filter, off, text) =>
    expect(emptyListText(filter, off)).toBe(text),
  );
});

describe('the small copy of the screen', () => {
  test('shows the three newest published messages, oldest first', () => {
    const newestFirst = [9, 7, 5, 2].map((id) => message(id, 'approved'));
    expect(previewMessages(newestFirst).map((m) => m.id)).toEqual([5, 7, 9]);
  });

  test.each([
    ['draft', 'В эфире'],
    ['live', 'В эфире'],
    ['paused', 'Пауза'],
    ['finished', 'Завершён'],
    ['archived', 'Завершён'],
  ])('a %s chat reads %s', (status, text) => expect(previewStatus(status)).toBe(text));
});
