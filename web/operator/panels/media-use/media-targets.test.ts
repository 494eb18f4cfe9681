import { describe, expect, test } from 'vitest';
import type { Block } from '../../../core/show/model';
import { mediaTargets } from './media-targets';

const program = [
  { type: 'splash', id: 's', title: 'Заставка', color: '' },
  { type: 'video', id: 'v', title: 'Видео', mediaId: '' },
  { type: 'av', id: 'a', title: 'Клип', audioId: '', videoId: '' },
  { type: 'music', id: 'm', title: 'Трек', mediaId: '' },
  { type: 'pause', id: 'p', label: 'Пауза' },
  { type: 'game', id: 'g', title: 'Игра', gameId: '' },
  { type: 'splash', id: 's2', title: 'Финал', color: '' },
] as Block[];

describe('where a medium can go', () => {
  test.each([
    [
      'image',
      [
        [0, 'imageId'],
        [6, 'imageId'],
      ],
    ],
    [
      'video',
      [
        [1, 'mediaId'],
        [2, 'videoId'],
      ],
    ],
    [
      'audio',
      [
        [2, 'audioId'],
        [3, 'mediaId'],
      ],
    ],
  ] as const)('%s', (kind, expected) => {
    expect(mediaTargets(program, kind).map(({ index, field }) => [index, field])).toEqual(expected);
  });

  test('a block whose type names a property of every object is no target', () => {
    const odd = [
      { type: 'constructor', id: 'c' },
      { type: '__proto__', id: 'p' },
    ] as unknown as Block[];
    expect(mediaTargets(odd, 'image')).toEqual([]);
  });

  test('an empty program has no targets', () => {
    expect(mediaTargets([], 'image')).toEqual([]);
  });
});
