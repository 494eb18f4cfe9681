import { describe, expect, it } from 'vitest';
import type { Block } from '../core/show/model';
import { layerMediaOf, mediaIdsOf } from './block-media';

const blocks: Record<string, Block> = {
  video: { type: 'video', id: 'v', title: 'В', mediaId: 'm1' },
  videoLoop: { type: 'video', id: 'v', title: 'В', mediaId: 'm1', loop: true },
  music: { type: 'music', id: 'm', title: 'М', mediaId: 'a1' },
  musicOnce: { type: 'music', id: 'm', title: 'М', mediaId: 'a1', loop: false },
  av: { type: 'av', id: 'av', title: 'П', audioId: 'a1', videoId: 'v1', loop: false },
  splash: { type: 'splash', id: 's', title: 'З', color: '', imageId: 'img' },
  bareSplash: { type: 'splash', id: 's', title: 'З', color: '#000' },
  pause: { type: 'pause', id: 'p', label: 'Пауза' },
};

describe('media of a block on a layer', () => {
  it.each([
    ['video', ['m1'], null, { id: 'm1', loop: false }],
    ['videoLoop', ['m1'], null, { id: 'm1', loop: true }],
    ['music', ['a1'], { id: 'a1', loop: true }, null],
    ['musicOnce', ['a1'], { id: 'a1', loop: false }, null],
    ['av', ['a1', 'v1'], { id: 'a1', loop: true }, { id: 'v1', loop: false }],
    ['splash', ['img'], null, null],
    ['bareSplash', [], null, null],
    ['pause', [], null, null],
  ])('%s', (name, ids, audio, video) => {
    expect(mediaIdsOf(blocks[name])).toEqual(ids);
    expect(layerMediaOf(blocks[name])).toEqual({ audio, video });
  });
});
