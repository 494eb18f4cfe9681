import { describe, expect, test } from 'vitest';
import { BROWSER_SEARCH, addressToUrl, clampBrowserRect, isWebAddress } from './browser-address';

const search = (text: string) => `${BROWSER_SEARCH}${encodeURIComponent(text)}`;

describe('addressToUrl', () => {
  test.each<[string, string]>([
    ['', ''],
    ['   ', ''],
    ['example.org', 'https://example.org'],
    ['  example.org/path?q=1  ', 'https://example.org/path?q=1'],
    ['localhost:8080/app', 'https://localhost:8080/app'],
    ['LOCALHOST', 'https://LOCALHOST'],
    ['192.168.0.10:3000', 'https://192.168.0.10:3000'],
    ['10.0.0.1/x', 'https://10.0.0.1/x'],
    ['http://example.org', 'http://example.org'],
    ['HTTPS://Example.org', 'HTTPS://Example.org'],
    ['ftp://files.example.org', 'ftp://files.example.org'],
    ['svn+ssh://host/repo', 'svn+ssh://host/repo'],
    ['свадебный квиз', search('свадебный квиз')],
    ['localhost-test', search('localhost-test')],
    ['two words.com here', search('two words.com here')],
    ['a&b=c?', search('a&b=c?')],
    ['1.2.3', 'https://1.2.3'],
    ['javascript:alert(1)', search('javascript:alert(1)')],
  ])('%j → %j', (text, url) => {
    expect(addressToUrl(text)).toBe(url);
  });
});

test.each<[unknown, boolean]>([
  ['https://a.example', true],
  ['HTTP://a.example', true],
  ['ftp://a.example', false],
  ['about:blank', false],
  [null, false],
])('isWebAddress(%j) is %s', (text, web) => {
  expect(isWebAddress(text as string)).toBe(web);
});

test.each([
  [
    { x: 10.4, y: 20.6, width: 300.5, height: 200.49 },
    { x: 10, y: 21, width: 301, height: 200 },
  ],
  [
    { x: -5, y: -0.4, width: 0, height: 0.2 },
    { x: 0, y: 0, width: 1, height: 1 },
  ],
  [
    { x: NaN, y: Infinity, width: NaN, height: -Infinity },
    { x: 0, y: 0, width: 1, height: 1 },
  ],
])('clampBrowserRect(%j)', (rect, clamped) => {
  expect(clampBrowserRect(rect)).toEqual(clamped);
});
