/** One line of the operator's log. */
export interface LogEntry {
  text: string;
  body: string;
  time: string;
  tag?: string;
  repeat: number;
}

export const LOG_MAX_LINES = 300;
export const LOG_MAX_CHARS = 48 * 1024;
export const LOG_MIN_LINES_KEPT = 20;
export const LOG_MAX_BODY = 2000;

export interface AppendOptions {
  at?: Date;
  tag?: string;
  formatTime?: (at: Date) => string;
}

const twoDigits = (value: number) => String(value).padStart(2, '0');

/**
 * The Russian time of day, as `toLocaleTimeString('ru-RU')` writes it. Written by hand: the page's
 * first date formatter loads the locale's calendar data, about 7 ms of the console's start.
 */
export const localTimeOfDay = (at: Date): string =>
  `${twoDigits(at.getHours())}:${twoDigits(at.getMinutes())}:${twoDigits(at.getSeconds())}`;

const isHighSurrogate = (code: number) => code >= 0xd800 && code <= 0xdbff;

/** Cuts before `length` code units without splitting a surrogate pair. */
export function cutOnCharBoundary(text: string, length: number): string {
  if (text.length <= length) return text;
  const end = isHighSurrogate(text.charCodeAt(length - 1)) ? length - 1 : length;
  return text.slice(0, end);
}

export function normaliseLogMessage(text: string): string {
  const body = String(text)
    .split(/\r?\n|\r/)
    .map((line) => line.trim())
    .filter((line) => line !== '')
    .join(' ⏎ ');
  return body.length > LOG_MAX_BODY ? `${cutOnCharBoundary(body, LOG_MAX_BODY - 1)}…` : body;
}

function lineText(time: string, body: string, repeat: number): string {
  return `[${time}] ${body}${repeat > 1 ? ` (×${repeat})` : ''}`;
}

function totalChars(list: readonly LogEntry[]): number {
  return list.reduce((sum, entry) => sum + entry.text.length + 1, 0);
}

function trim(list: LogEntry[]): void {
  let chars = totalChars(list);
  while (list.length > LOG_MAX_LINES || (chars > LOG_MAX_CHARS && list.length > LOG_MIN_LINES_KEPT)) {
    chars -= list.shift()!.text.length + 1;
  }
}

/** Adds a message to the list in place: the same message as the last line only counts up. */
export function appendLog(list: LogEntry[], text: string, options: AppendOptions = {}): void {
  const body = normaliseLogMessage(text);
  const time = (options.formatTime ?? localTimeOfDay)(options.at ?? new Date());
  const last = list[list.length - 1];
  if (last && last.body === body && last.tag === options.tag) {
    last.repeat += 1;
    last.time = time;
    last.text = lineText(time, body, last.repeat);
  } else {
    const entry: LogEntry = { text: lineText(time, body, 1), body, time, repeat: 1 };
    if (options.tag !== undefined) entry.tag = options.tag;
    list.push(entry);
  }
  trim(list);
}

export function removeLogTag(list: LogEntry[], tag: string): void {
  for (let at = list.length - 1; at >= 0; at -= 1) if (list[at]!.tag === tag) list.splice(at, 1);
}
