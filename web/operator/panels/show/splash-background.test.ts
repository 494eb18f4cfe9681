import { describe, expect, test } from 'vitest';
import type { Block } from '../../../core/show/model';
import { splashBackgroundStyle } from './splash-background';

const paths = { img1: 'media://img1', odd: '/p/a "b".png', huge: '/p/huge.png' };
const addressOf = (path: string) => (path === '/p/huge.png' ? null : `blob:${path}`);
const splash = (extra: object) => ({ type: 'splash', id: 's', title: 'Привет', color: '#ff0000', ...extra }) as Block;

describe('the splash background', () => {
  test.each([
    [
      'a known picture',
      splash({ imageId: 'img1' }),
      'linear-gradient(rgba(0, 0, 0, 0.45), rgba(0, 0, 0, 0.45)), url("blob:media://img1") center / cover no-repeat',
    ],
    [
      'a file name with quotes stays one address',
      splash({ imageId: 'odd' }),
      'linear-gradient(rgba(0, 0, 0, 0.45), rgba(0, 0, 0, 0.45)), url("blob:/p/a \\"b\\".png") center / cover no-repeat',
    ],
    ['a picture missing from the media list', splash({ imageId: 'gone' }), '#ff0000'],
    ['a picture that may not be drawn', splash({ imageId: 'huge' }), '#ff0000'],
    ['no picture', splash({}), '#ff0000'],
    ['no colour either', splash({ color: '' }), '#1e3a8a'],
  ])('%s', (_name, block, background) => {
    expect(splashBackgroundStyle(block, paths, addressOf)).toEqual({ background });
  });
});
