import { describe, expect, test } from 'vitest';
import { layerMediaOf } from '../../stage/block-media';
import type { Block } from './model';
import { isLoopingBlock } from './looping';

const block = (type: string, loop: unknown) => ({ type, id: 'b', title: 't', mediaId: 'm', audioId: 'a', videoId: 'v', loop }) as unknown as Block;

describe('a looping block', () => {
  test.each([
    ['music', undefined, true],
    ['music', true, true],
    ['music', false, false],
    ['music', null, true],
    ['music', 'no', true],
    ['video', undefined, false],
    ['video', true, true],
    ['video', 'yes', false],
    ['av', undefined, false],
    ['av', true, true],
    ['splash', true, false],
    ['game', true, false],
  ])('%s with loop %j → %s, as the stage plays it', (type, loop, looping) => {
    const b = block(type, loop);
    expect(isLoopingBlock(b)).toBe(looping);
    const { audio, video } = layerMediaOf(b);
    const played = type === 'music' ? audio?.loop : video?.loop;
    expect(played ?? false).toBe(looping);
  });
});
