import { describe, expect, test, vi } from 'vitest';
import { BrowserClient } from './browser-client';

function client(answer: unknown = null) {
  const invoke = vi.fn(async () => answer);
  return { browser: new BrowserClient(invoke as never), invoke };
}

describe('BrowserClient', () => {
  test('open and bounds send the rectangle clamped', async () => {
    const { browser, invoke } = client();
    await browser.open('operator', 'https://a.example', { x: -3, y: 4.6, width: 0, height: 99.5 });
    await browser.bounds('stage', { x: 0, y: 0, width: 1, height: 1 });
    expect(invoke.mock.calls).toEqual([
      ['browser_open', { parent: 'operator', url: 'https://a.example', x: 0, y: 5, width: 1, height: 100 }],
      ['browser_bounds', { parent: 'stage', x: 0, y: 0, width: 1, height: 1 }],
    ]);
  });

  test.each<[unknown, unknown]>([
    [null, null],
    ['scrolled', null],
    [
      { rx: 0.5, ry: 0.25, y: 300, debug: 'ok', playing: true },
      { rx: 0.5, ry: 0.25, y: 300, debug: 'ok', playing: true },
    ],
    [
      { rx: 'x', ry: NaN, y: Infinity, debug: 7, playing: 'yes' },
      { rx: 0, ry: 0, y: 0, debug: '', playing: false },
    ],
  ])('a probe answer %j reads as %j', async (answer, probe) => {
    expect(await client(answer).browser.probe('operator')).toEqual(probe);
  });

  test('a current address that is no text is none', async () => {
    expect(await client(42).browser.currentUrl('operator')).toBeNull();
    expect(await client('https://a.example/').browser.currentUrl('operator')).toBe('https://a.example/');
  });

  test('a host refusal reaches the caller as its text', async () => {
    const browser = new BrowserClient((async () => {
      throw 'Адрес должен начинаться с http:// или https://';
    }) as never);
    await expect(browser.open('operator', 'ftp://x', { x: 0, y: 0, width: 1, height: 1 })).rejects.toThrow(
      'Адрес должен начинаться с http:// или https://',
    );
  });
});
