import { describe, expect, it } from 'vitest';
import { normalizeEmergencySplash } from './emergency-config';

const defaults = { mediaId: '', kind: '', loop: true, title: 'Техническая пауза', subtitle: 'Скоро продолжим' };

describe('emergency splash settings', () => {
  it.each([
    ['nothing', undefined, defaults],
    ['an array', [1], defaults],
    ['an empty record', {}, defaults],
    [
      'a full image setting',
      { mediaId: 'media-3', kind: 'image', loop: false, title: 'Минуту', subtitle: '' },
      { mediaId: 'media-3', kind: 'image', loop: false, title: 'Минуту', subtitle: '' },
    ],
    ['a video kind without loop loops', { kind: 'video', mediaId: 'm' }, { ...defaults, kind: 'video', mediaId: 'm' }],
    ['loop other than false loops', { loop: 'no' }, defaults],
    ['an unknown kind and non-text fields', { kind: 'audio', mediaId: 4, title: null, subtitle: 7 }, defaults],
    ['empty texts stay empty', { title: '', subtitle: '' }, { ...defaults, title: '', subtitle: '' }],
  ])('%s', (_, value, expected) => {
    expect(normalizeEmergencySplash(value)).toEqual(expected);
  });
});
