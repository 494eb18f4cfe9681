// The PDF is built in Node with the DejaVu fonts and read back with poppler's pdftotext.
import { execFile } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { afterAll, describe, expect, test } from 'vitest';
import { FONT_SOURCES } from '../../build-fonts.mjs';
import { buildChatPdf, type ChatPdfInput, type ChatPdfMessage } from './chat-pdf';
import type { FallbackFont } from './pdf-fonts';
import { inTimeZone } from './time-zone.test-support';

const font = (name: string) => readFileSync(FONT_SOURCES[name]!);
const fonts = async () => ({
  regular: font('DejaVuSans.ttf').toString('base64'),
  bold: font('DejaVuSans-Bold.ttf').toString('base64'),
});
const fetched: string[] = [];
const fallbackFont = async ({ file }: FallbackFont) => {
  fetched.push(file);
  return new Uint8Array(font(file));
};
const NOW = new Date('2026-06-20T21:30:00Z');
const PAGE_HEIGHT = 841.89;
const LOWEST = PAGE_HEIGHT - 52;

interface Word {
  page: number;
  text: string;
  xMin: number;
  xMax: number;
  yMin: number;
  yMax: number;
}

const dir = mkdtempSync(join(tmpdir(), 'chat-pdf-'));
// TARVELO_KEEP_PDF keeps the PDFs to look at; the last test names their folder.
afterAll(() => {
  if (!process.env.TARVELO_KEEP_PDF) rmSync(dir, { recursive: true, force: true });
});
// Building a PDF waits on nothing outside the worker, so the poppler tools are awaited: the worker's
// loop then turns between tests and hears its runner, which gives up on a worker silent for a minute
// (the whole file takes that long on a busy machine).
const run = async (command: string, args: string[]) => (await promisify(execFile)(command, args)).stdout;
inTimeZone('Europe/Moscow');

async function render(name: string, input: ChatPdfInput) {
  const file = join(dir, `${name}.pdf`);
  writeFileSync(file, await buildChatPdf(input, { fonts, fallbackFont, now: NOW }));
  const html = await run('pdftotext', ['-bbox', file, '-']);
  const words: Word[] = [];
  html
    .split('<page ')
    .slice(1)
    .forEach((page, index) => {
      for (const m of page.matchAll(
        /<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g,
      )) {
        words.push({
          page: index + 1,
          xMin: +m[1]!,
          yMin: +m[2]!,
          xMax: +m[3]!,
          yMax: +m[4]!,
          text: m[5]!.replace(/&amp;/g, '&').replace(/&lt;/g, '<').replace(/&gt;/g, '>'),
        });
      }
    });
  const pageCount = html.split('<page ').length - 1;
  const textOf = (page: number) =>
    words
      .filter((w) => w.page === page)
      .map((w) => w.text)
      .join(' ');
  return { file, words, pageCount, textOf };
}

/** A word's baseline, from its box: DejaVu's descent is a fixed share of the box height. */
const DESCENT_SHARE = 0.236 / (0.928 + 0.236);
const baseline = (w: Word) => w.yMax - DESCENT_SHARE * (w.yMax - w.yMin);

const message = (extra: Partial<ChatPdfMessage> = {}): ChatPdfMessage => ({
  author: 'Аня',
  createdAt: '2026-06-20T18:05:00Z',
  text: 'Горько!',
  photoCount: 0,
  isQuestion: false,
  ...extra,
});
const input = (messages: ChatPdfMessage[], extra: Partial<ChatPdfInput> = {}): ChatPdfInput => ({
  title: 'Свадьба',
  publicCode: 'ab12',
  subtitle: '3 сообщений · 20.06.2026',
  messages,
  ...extra,
});
const lines = (n: number, tag: string) => Array.from({ length: n }, (_, i) => `${tag}${i + 1}`).join('\n');

// Building and reading back a PDF takes a few seconds on a loaded machine: each case gets a minute.
const HEAVY = { timeout: 60_000 };

describe('the chat PDF', HEAVY, () => {
  test('header, author line with the local time 10 pt after the name, and the footer', async () => {
    const pdf = await render('header', input([message({ author: 'Анна Петрова', isQuestion: true })]));
    expect(pdf.pageCount).toBe(1);
    expect(pdf.textOf(1)).toContain('Свадьба Код для гостей: ab12 · 3 сообщений · 20.06.2026');
    expect(pdf.textOf(1)).toContain('Анна Петрова · вопрос 20.06.2026 21:05 Горько!');
    const nameEnd = pdf.words.find((w) => w.text === 'вопрос')!;
    const time = pdf.words.find(
      (w) => w.text === '20.06.2026' && w.xMin > nameEnd.xMax && Math.abs(w.yMax - nameEnd.yMax) < 2,
    )!;
    expect(time.xMin - nameEnd.xMax).toBeCloseTo(10, 0);
    expect(pdf.textOf(1)).toMatch(/Tarvelo · экспорт чата Стр. 1 из 1 21.06.2026$/);
  });

  test('a block that does not fit moves whole to the next page, under the continuation header', async () => {
    const filler = Array.from({ length: 7 }, (_, i) => message({ text: lines(3, `п${i}-`) }));
    const pdf = await render('moved', input([...filler, message({ author: 'Илья', text: lines(8, 'блок-') })]));
    expect(pdf.pageCount).toBe(2);
    const block = pdf.words.filter((w) => w.text.startsWith('блок-') || w.text === 'Илья');
    expect(block.map((w) => w.page)).toEqual(Array(9).fill(2));
    const header = pdf.words
      .filter((w) => w.page === 2 && w.yMax < 42)
      .map((w) => w.text)
      .join(' ');
    expect(header).toBe('Свадьба — продолжение');
    expect(pdf.textOf(2)).toMatch(/Стр. 2 из 2/);
    const footer = pdf.words.filter((w) => w.page === 2 && w.text === 'Стр.')[0]!;
    expect(footer.yMax).toBeGreaterThan(PAGE_HEIGHT - 30);
    expect(footer.yMax).toBeLessThan(PAGE_HEIGHT - 20);
  });

  test('each piece lands on its baseline', async () => {
    const filler = Array.from({ length: 9 }, () => message({ text: lines(3, 'п') }));
    const pdf = await render(
      'baselines',
      input([
        message({ author: 'Первый' }),
        message({ author: 'Второй', text: lines(3, 'три'), photoCount: 1 }),
        message({ author: 'Третий' }),
        ...filler,
      ]),
    );
    const at = (text: string, page = 1) => baseline(pdf.words.find((w) => w.text === text && w.page === page)!);
    const expected: Array<[string, number, number]> = [
      ['Свадьба', 1, 56],
      ['Код', 1, 78],
      ['Первый', 1, 116],
      ['Горько!', 1, 132],
      ['Второй', 1, 116 + 16 + 14.5 + 18],
      ['три1', 1, 116 + 16 + 14.5 + 18 + 16],
      ['три2', 1, 116 + 16 + 14.5 + 18 + 16 + 12.65],
      ['Фото', 1, 116 + 16 + 14.5 + 18 + 16 + 3 * 14.5],
      ['Третий', 1, 116 + 2 * (16 + 18) + 14.5 * 4 + 14],
      ['продолжение', 2, 34],
      ['Стр.', 1, PAGE_HEIGHT - 26],
    ];
    for (const [text, page, y] of expected) expect(at(text, page), text).toBeCloseTo(y, 0);
    expect(baseline(pdf.words.find((w) => w.page === 2 && w.text === 'Аня')!)).toBeCloseTo(64, 0);
  });

  test('a message longer than a page goes on over the next pages and never reaches the footer', async () => {
    const pdf = await render('long', input([message({ text: lines(130, 'строка-') })]));
    expect(pdf.pageCount).toBe(3);
    const body = pdf.words.filter((w) => w.text.startsWith('строка-'));
    expect(body.map((w) => w.text)).toEqual(Array.from({ length: 130 }, (_, i) => `строка-${i + 1}`));
    for (const w of body) expect(baseline(w)).toBeLessThanOrEqual(LOWEST + 0.5);
    // Each page is filled down to the lowest baseline before the text goes on.
    const lastOnPage1 = Math.max(...body.filter((w) => w.page === 1).map(baseline));
    expect(lastOnPage1).toBeGreaterThan(LOWEST - 12.65);
    expect(pdf.words.filter((w) => w.text === 'продолжение').map((w) => w.page)).toEqual([2, 3]);
  });

  test.each<[string, ChatPdfInput, string]>([
    ['no messages', input([]), 'В чате пока нет сообщений.'],
    [
      'photos without text',
      input([message({ text: '  ', photoCount: 1 })]),
      '(фото без текста — смотрите архив) Фото — в архиве рядом с PDF',
    ],
    ['several photos', input([message({ text: 'Мы', photoCount: 3 })]), 'Мы Фото (3) — в архиве рядом с PDF'],
    ['neither text nor photos', input([message({ text: '' })]), '(без текста)'],
    ['an unreadable time', input([message({ createdAt: 'вчера', author: 'Б' })]), 'Б Горько!'],
    [
      'an empty title and code',
      input([], { title: ' ', publicCode: '', subtitle: '' }),
      'Чат В чате пока нет сообщений.',
    ],
  ])('%s', async (_, pdfInput, text) => {
    const pdf = await render('cases', pdfInput);
    expect(pdf.textOf(1)).toContain(text);
  });

  // What DejaVu lacks comes from the fallback fonts, fetched only when a text needs them; what no
  // font here has is a visible mark, never a gap.
  test.each<[string, ChatPdfMessage, string, string[]]>([
    ['Russian alone', message(), 'Аня 20.06.2026 21:05 Горько!', []],
    ['an emoji', message({ text: 'Горько! 🎉' }), 'Горько! 🎉', ['Symbola_hint.ttf']],
    [
      'emoji in the name and the text',
      message({ author: 'Аня 👍', text: '😀 👍 🎉 ☺' }),
      'Аня 👍 20.06.2026 21:05 😀 👍 🎉 ☺',
      ['Symbola_hint.ttf'],
    ],
    ['a family joined by zero-width joiners', message({ text: 'семья 👨‍👩‍👧' }), 'семья 👨👩👧', ['Symbola_hint.ttf']],
    [
      'Chinese and Japanese',
      message({ text: '恭喜 中文 ひらがな' }),
      '恭喜 中文 ひらがな',
      ['DroidSansFallbackFull.ttf'],
    ],
    [
      'a character no font has',
      message({ text: 'буква 𝔘 и знак \uE001' }),
      'буква \uFFFD и знак \uFFFD',
      ['Symbola_hint.ttf'],
    ],
    ['a broken surrogate', message({ text: 'до \uD83C после' }), 'до \uFFFD после', ['Symbola_hint.ttf']],
  ])('%s', async (_, m, text, loaded) => {
    fetched.length = 0;
    const pdf = await render('glyphs', input([m]));
    expect(pdf.textOf(1)).toContain(text);
    expect(fetched).toEqual(loaded);
    const embedded = await run('pdffonts', [pdf.file]);
    for (const file of loaded)
      expect(embedded).toContain(file === 'Symbola_hint.ttf' ? 'Symbola' : 'DroidSansFallback');
    // The library embeds only the glyphs used: a few emoji add kilobytes, not the font's megabytes.
    expect(readFileSync(pdf.file).length).toBeLessThan(400 * 1024);
  });

  test('a long line of emoji wraps inside the margins', async () => {
    const pdf = await render(
      'emoji-wrap',
      input([message({ text: Array.from({ length: 60 }, () => 'ура🎉').join(' ') })]),
    );
    const body = pdf.words.filter((w) => w.text.startsWith('ура'));
    expect(body).toHaveLength(60);
    expect(new Set(body.map((w) => Math.round(w.yMin))).size).toBeGreaterThan(1);
    for (const w of body) expect(w.xMax).toBeLessThanOrEqual(595.28 - 48 + 0.5);
  });

  test('the pages render', async () => {
    const pdf = await render(
      'render',
      input([
        ...Array.from({ length: 14 }, (_, i) =>
          message({ author: `Гость ${i}`, text: lines(2, 'строка '), photoCount: i % 3 }),
        ),
        message({ text: 'Горько! 🎉' }),
      ]),
    );
    await run('pdftoppm', ['-r', '40', '-png', pdf.file, join(dir, 'page')]);
    expect(
      readFileSync(join(dir, `page-${pdf.pageCount}.png`))
        .subarray(1, 4)
        .toString(),
    ).toBe('PNG');
    if (process.env.TARVELO_KEEP_PDF) console.log(dir);
  });
});
