import { expect, test } from 'vitest';
import { exportCards } from './use-export-tab';

const view = (counts: Parameters<typeof exportCards>[0]) =>
  exportCards(counts).map((c) => [c.kind, c.label, c.disabled, c.emptyHint, c.facts.join(' / ')]);

test.each<[string, Parameters<typeof exportCards>[0], unknown[]]>([
  [
    'an empty chat',
    { approved: 0, photos: 0, messages: 0, running: '' },
    [
      ['pdf', 'Скачать PDF', true, 'Появится после первых одобренных сообщений.', '0 сообщений / 0 фото в архиве'],
      ['zip', 'Скачать фото (ZIP)', true, 'Пока нет фотографий от гостей.', '0 фото / без сжатия'],
      ['csv', 'Скачать CSV', true, null, 'формат CSV / UTF-8'],
    ],
  ],
  [
    'only pending messages',
    { approved: 0, photos: 0, messages: 3, running: '' },
    [
      ['pdf', 'Скачать PDF', true, 'Появится после первых одобренных сообщений.', '0 сообщений / 0 фото в архиве'],
      ['zip', 'Скачать фото (ZIP)', true, 'Пока нет фотографий от гостей.', '0 фото / без сжатия'],
      ['csv', 'Скачать CSV', false, null, 'формат CSV / UTF-8'],
    ],
  ],
  [
    'only pending messages among the newest of a longer chat',
    { approved: 0, photos: 0, messages: 5000, running: '', more: true },
    [
      ['pdf', 'Скачать PDF', false, null, '0 сообщений / 0 фото в архиве'],
      ['zip', 'Скачать фото (ZIP)', true, 'Пока нет фотографий от гостей.', '0 фото / без сжатия'],
      ['csv', 'Скачать CSV', false, null, 'формат CSV / UTF-8'],
    ],
  ],
  [
    'a PDF being built',
    { approved: 12, photos: 4, messages: 15, running: 'pdf' },
    [
      ['pdf', 'Собираем PDF…', true, null, '12 сообщений / 4 фото в архиве'],
      ['zip', 'Скачать фото (ZIP)', true, null, '4 фото / без сжатия'],
      ['csv', 'Скачать CSV', true, null, 'формат CSV / UTF-8'],
    ],
  ],
  [
    'the archive and the table running',
    { approved: 1, photos: 1, messages: 1, running: 'zip' },
    [
      ['pdf', 'Скачать PDF', true, null, '1 сообщение / 1 фото в архиве'],
      ['zip', 'Упаковываем…', true, null, '1 фото / без сжатия'],
      ['csv', 'Скачать CSV', true, null, 'формат CSV / UTF-8'],
    ],
  ],
])('%s', (_, counts, cards) => expect(view(counts)).toEqual(cards));

test('the table reads «Готовим…» while it runs', () => {
  expect(exportCards({ approved: 1, photos: 1, messages: 1, running: 'csv' })[2]!.label).toBe('Готовим…');
});
