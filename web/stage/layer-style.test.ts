import { describe, expect, it } from 'vitest';
import { splashBackground } from './layer-style';

describe('splash background', () => {
  it.each([
    ['a colour', '#14532d', null, { backgroundColor: '#14532d' }],
    ['no colour', '', null, { backgroundColor: '#1e3a8a' }],
    ['a colour that is no text', 7, null, { backgroundColor: '#1e3a8a' }],
  ])('%s', (_, color, image, expected) => {
    expect(splashBackground(color, image)).toEqual(expected);
  });

  it('an image lies under the veil, its address quoted', () => {
    expect(splashBackground('#111827', '/media/зал (2).jpg').backgroundImage).toBe(
      'linear-gradient(rgba(0,0,0,0.45), rgba(0,0,0,0.45)), url("/media/зал (2).jpg")',
    );
  });
});
