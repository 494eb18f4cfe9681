import { expect, test } from 'vitest';
import { exportFileName, shortDate } from './export-names';
import { inTimeZone } from './time-zone.test-support';

inTimeZone('Asia/Yekaterinburg');

const AT = new Date('2026-03-04T19:07:59Z');

test.each<['pdf' | 'csv' | 'zip', string, string]>([
  ['pdf', 'ab12', 'chat-ab12-2026-03-05_0007.pdf'],
  ['csv', 'ab12', 'chat-ab12-2026-03-05_0007.csv'],
  ['zip', 'ab12', 'chat-ab12-photos-2026-03-05_0007.zip'],
  ['pdf', 'a/b:c*?', 'chat-a/b:c*?-2026-03-05_0007.pdf'],
])('%s of %s is named %s in local time', (kind, code, name) => {
  expect(exportFileName(kind, code, AT)).toBe(name);
});

test('two exports of the same minute get the same name', () => {
  expect(exportFileName('pdf', 'x', new Date('2026-03-04T19:07:00Z'))).toBe(exportFileName('pdf', 'x', AT));
});

test('the short date is local DD.MM.YYYY', () => {
  expect(shortDate(AT)).toBe('05.03.2026');
});
