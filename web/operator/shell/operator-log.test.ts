import { describe, expect, test } from 'vitest';
import { appendLog, localTimeOfDay, normaliseLogMessage, removeLogTag, type LogEntry } from './operator-log';

const at = (second: number) => new Date(2026, 11, 14, 10, 0, second);
const fill = (list: LogEntry[], count: number, size: number) => {
  for (let n = 0; n < count; n += 1) appendLog(list, `${n}`.padEnd(size, 'x'), { at: at(0) });
};

describe('a message', () => {
  test.each([
    ['several lines, blank ones dropped', 'первая\r\n\n  вторая  \rтретья\n', 'первая ⏎ вторая ⏎ третья'],
    ['exactly 2000 characters stays whole', 'a'.repeat(2000), 'a'.repeat(2000)],
    ['5000 characters are cut to 1999 and an ellipsis', 'b'.repeat(5000), `${'b'.repeat(1999)}…`],
    ['a cut never splits a surrogate pair', `${'c'.repeat(1998)}😀tail`.padEnd(2500, 'd'), `${'c'.repeat(1998)}…`],
  ])('%s', (_name, text, body) => {
    expect(normaliseLogMessage(text)).toBe(body);
  });
});

describe('appending', () => {
  test('the same message three times is one line marked ×3 with the time of the third', () => {
    const list: LogEntry[] = [];
    for (const second of [1, 2, 3]) appendLog(list, 'Команда: next', { at: at(second) });
    expect(list).toEqual([
      { text: '[10:00:03] Команда: next (×3)', body: 'Команда: next', time: '10:00:03', repeat: 3 },
    ]);
  });

  test('a tag and an alternating message each start a new line', () => {
    const list: LogEntry[] = [];
    appendLog(list, 'GPU', { at: at(1) });
    appendLog(list, 'GPU', { at: at(1), tag: 'diag' });
    appendLog(list, 'A', { at: at(1) });
    appendLog(list, 'B', { at: at(1) });
    appendLog(list, 'A', { at: at(1) });
    expect(list.map((entry) => [entry.body, entry.tag, entry.repeat])).toEqual([
      ['GPU', undefined, 1],
      ['GPU', 'diag', 1],
      ['A', undefined, 1],
      ['B', undefined, 1],
      ['A', undefined, 1],
    ]);
  });

  test('the 301st line drops the first', () => {
    const list: LogEntry[] = [];
    fill(list, 301, 1);
    expect(list).toHaveLength(300);
    expect(list[0]!.body).toBe('1');
  });

  test('long lines keep only the newest that fit 49152 characters', () => {
    const list: LogEntry[] = [];
    fill(list, 25, 2000);
    // Each line is "[10:00:00] " (11) + 2000 + a line break: 2012; 24 of them fit, 25 do not.
    expect(list).toHaveLength(24);
    expect(list[0]!.body.startsWith('1x')).toBe(true);
  });
});

describe('the time of a line', () => {
  test.each([
    [0, 0, 0],
    [9, 5, 7],
    [12, 30, 0],
    [23, 59, 59],
  ])('%i:%i:%i reads as the Russian time of day', (hours, minutes, seconds) => {
    const at = new Date(2026, 11, 15, hours, minutes, seconds);
    expect(localTimeOfDay(at)).toBe(at.toLocaleTimeString('ru-RU'));
  });
});

describe('removing a tag', () => {
  test('takes a report out wherever its lines stand', () => {
    const list: LogEntry[] = [];
    appendLog(list, 'старт', { at: at(0) });
    appendLog(list, 'GPU: x', { at: at(0), tag: 'diag' });
    appendLog(list, 'между', { at: at(0) });
    appendLog(list, 'CPU: 8', { at: at(0), tag: 'diag' });
    removeLogTag(list, 'diag');
    expect(list.map((entry) => entry.body)).toEqual(['старт', 'между']);
  });
});
