import { describe, expect, it } from 'vitest';
import { cssUrl } from './css-url';

describe('CSS url of an address', () => {
  it.each([
    ['/media/a.png', 'url("/media/a.png")'],
    ['/media/фото (1).jpg', 'url("/media/фото (1).jpg")'],
    ['/m/say "hi".png', 'url("/m/say \\"hi\\".png")'],
    ['/m/back\\slash.png', 'url("/m/back\\\\slash.png")'],
    ['/m/a"), url(evil.png', 'url("/m/a\\"), url(evil.png")'],
    ['/m/line\nbreak.png', 'url("/m/line\\a break.png")'],
  ])('%s', (address, expected) => {
    expect(cssUrl(address)).toBe(expected);
  });
});
