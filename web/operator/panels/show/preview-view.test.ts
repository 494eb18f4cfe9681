import { describe, expect, test } from 'vitest';
import type { Block } from '../../../core/show/model';
import { previewLayersOf, previewLoopsOf, previewTagOf, stepViewOf } from './preview-view';

describe('the layers over the preview', () => {
  test.each([
    ['none', 'idle', false, null],
    ['none', 'active', false, null],
    ['none', 'loading', false, null],
    ['none', 'fallback', true, null],
    ['emergency', 'active', false, 'emergency'],
    ['emergency', 'fallback', true, 'emergency'],
    ['black', 'active', false, 'black'],
    ['black', 'idle', false, 'black'],
    ['black', 'fallback', true, 'black'],
  ] as const)('overlay %s in phase %s', (overlay, phase, fallback, cover) => {
    expect(previewLayersOf({ overlay, phase })).toEqual({ fallback, cover, captions: !fallback });
  });
});

describe('what the preview draws', () => {
  test.each([
    [{ type: 'splash' }, 'splash'],
    [{ type: 'av' }, 'av'],
    [{ type: 'visualizer' }, 'visualizer'],
    [{ type: 'pause' }, 'pause'],
    [{ type: 'hologram' }, 'none'],
    [null, 'none'],
  ])('%j → %s', (step, view) => {
    expect(stepViewOf(step as Block | null)).toBe(view);
  });

  test.each([
    [
      { type: 'music', mediaId: 'm' },
      { audio: true, video: false },
    ],
    [
      { type: 'music', mediaId: 'm', loop: false },
      { audio: false, video: false },
    ],
    [
      { type: 'video', mediaId: 'v' },
      { audio: false, video: false },
    ],
    [
      { type: 'video', mediaId: 'v', loop: true },
      { audio: false, video: true },
    ],
    [
      { type: 'av', audioId: 'a', videoId: 'v' },
      { audio: true, video: false },
    ],
    [
      { type: 'av', audioId: 'a', videoId: 'v', loop: true },
      { audio: true, video: true },
    ],
  ])('%j loops %j', (step, loops) => {
    expect(previewLoopsOf(step as Block)).toEqual(loops);
  });
});

describe('the preview tag', () => {
  test.each([
    [{ previewIndex: 2, currentIndex: 0, hasStep: true, muted: true }, 'Предпросмотр · звук выключен'],
    [{ previewIndex: 2, currentIndex: -1, hasStep: true, muted: false }, 'Предпросмотр · звук включён'],
    [{ previewIndex: 2, currentIndex: 2, hasStep: true, muted: true }, ''],
    [{ previewIndex: -1, currentIndex: 0, hasStep: true, muted: true }, ''],
    [{ previewIndex: 2, currentIndex: 0, hasStep: false, muted: true }, ''],
  ])('%j → %j', (state, tag) => {
    expect(previewTagOf(state)).toBe(tag);
  });
});
