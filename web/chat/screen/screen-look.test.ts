import { describe, expect, test } from 'vitest';
import type { ChatMessage } from '../client/chat-records';
import {
  avatarBackground,
  fontScaleOf,
  initialOf,
  latestLine,
  linkText,
  screenBackground,
  screenTheme,
  watermarkImage,
  withAlpha,
} from './screen-look';

const msg = (extra: Partial<ChatMessage>): ChatMessage => ({
  id: 1,
  status: 'approved',
  isPublic: true,
  createdAt: '',
  ...extra,
});

describe('colours', () => {
  test.each<[unknown, string]>([
    ['#db2777', 'rgba(219, 39, 119, 0.5)'],
    ['db2777', 'rgba(219, 39, 119, 0.5)'],
    ['#abc', 'rgba(170, 187, 204, 0.5)'],
    ['#db2777ff', 'rgba(219, 39, 119, 0.5)'],
    ['crimson', 'rgba(139, 123, 255, 0.5)'],
    [undefined, 'rgba(139, 123, 255, 0.5)'],
  ])('%j at 0.5 is %s', (color, expected) => {
    expect(withAlpha(color, 0.5)).toBe(expected);
  });

  test('the background layers three glows of the accent over the base colour', () => {
    expect(screenBackground('#000000', '#0f1117')).toBe(
      'radial-gradient(1200px 820px at 84% -12%, rgba(0, 0, 0, 0.34), transparent 60%), radial-gradient(900px 720px at 4% 114%, rgba(0, 0, 0, 0.22), transparent 55%), radial-gradient(760px 640px at 50% 120%, rgba(0, 0, 0, 0.16), transparent 62%), #0f1117',
    );
  });

  test('an avatar hue is the sum of the name character codes, wrapped at 360', () => {
    expect(avatarBackground('Аня')).toBe('linear-gradient(135deg, hsl(348 68% 58%), hsl(28 68% 46%))');
  });
});

describe('theme', () => {
  test.each<[unknown, number]>([
    [3, 1.6],
    [0.5, 0.7],
    ['abc', 1],
    [undefined, 1],
    [1.15, 1.15],
    ['1.3', 1.3],
    [Number.POSITIVE_INFINITY, 1],
  ])('a text size factor of %j shows at %d', (value, scale) => {
    expect(fontScaleOf(value)).toBe(scale);
  });

  test('flags are on unless false, colours default to the stage ones', () => {
    expect(screenTheme({ showQr: false, showAvatars: 0 as never, primaryColor: '' })).toEqual({
      accent: '#8b7bff',
      background: '#0f1117',
      scale: 1,
      avatars: true,
      qr: false,
      animate: true,
      showTitle: true,
    });
  });
});

describe('texts', () => {
  test.each<[unknown, unknown, string]>([
    ['https://chat.example/c/ab12/', undefined, 'chat.example/c/ab12'],
    ['  ', 'http://guest.example///', 'guest.example'],
    [undefined, undefined, 'svc.example/chat'],
  ])('the link of %j / %j reads %s', (card, prop, expected) => {
    expect(linkText(card, prop, 'https://svc.example/chat/')).toBe(expected);
  });

  test.each<[ChatMessage[], { text: string; author: string } | null]>([
    [[], null],
    [[msg({ body: '  Горько!  ', participantName: ' Аня ' })], { text: 'Горько!', author: 'Аня' }],
    [[msg({ body: '', attachments: [{ id: 1, url: '/p.jpg' }] })], { text: 'фото из зала', author: 'Гость' }],
    [[msg({ body: ' ' })], null],
  ])('the latest line of %j', (wall, expected) => {
    expect(latestLine(wall)).toEqual(expected);
  });

  test('an initial is the first character upper-cased, a surrogate pair kept whole', () => {
    expect([initialOf('аня'), initialOf('😀x'), initialOf('')]).toEqual(['А', '😀', '']);
  });

  test('the watermark drops markup characters, cuts to 40 and encodes the SVG', () => {
    const image = watermarkImage(`<script>"a'b&c\\</script>${'x'.repeat(50)}`);
    const svg = decodeURIComponent(image.replace('data:image/svg+xml;charset=utf-8,', ''));
    expect(svg).toContain(
      `>scripta'b`.replace("'", '') + 'c/script' + 'x'.repeat(40 - 'scriptabc/script'.length) + '</text>',
    );
    expect(image).not.toMatch(/[<>"' ]/);
    expect(watermarkImage(undefined)).toContain('Tarvelo');
  });
});
