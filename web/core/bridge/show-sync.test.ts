import { describe, expect, test } from 'vitest';
import type { Show } from '../show/model';
import { buildShowLoadedPayload, emptyShowLoadedPayload } from './show-sync';

const show: Show = {
  id: 'show-1',
  title: 'Свадьба',
  version: 1,
  blocks: [{ type: 'splash', id: 'b1', title: 'Привет', color: '#000', note: 'kept' } as Show['blocks'][number]],
};
const emergencySplash = {
  mediaId: '',
  kind: '' as const,
  loop: true,
  title: 'Техническая пауза',
  subtitle: 'Скоро продолжим',
};

describe('the program sync', () => {
  test('carries the program and every field', () => {
    const payload = buildShowLoadedPayload({
      show,
      index: 0,
      phase: 'active',
      media: [{ id: 'vid-intro', path: 'vid-intro.mp4' }],
      emergencySplash,
      overlay: 'none',
      apiBase: 'https://service.example/api/v1',
      renderProfile: 'eco',
    });
    expect(payload).toEqual({
      showId: 'show-1',
      title: 'Свадьба',
      show,
      index: 0,
      phase: 'active',
      mediaPaths: { 'vid-intro': 'vid-intro.mp4' },
      emergencySplash,
      overlay: 'none',
      apiBase: 'https://service.example/api/v1',
      renderProfile: 'eco',
    });
    expect(payload.emergencySplash).not.toBe(emergencySplash);
  });

  test('the short form carries no overlay, base, emergency settings or render profile', () => {
    expect(Object.keys(emptyShowLoadedPayload(-1, 'idle'))).toEqual([
      'showId',
      'title',
      'show',
      'index',
      'phase',
      'mediaPaths',
    ]);
  });
});
