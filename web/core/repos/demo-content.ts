import type { Show } from '../show/model';

export const DEMO_SHOW_ID = 'show-demo';

export function demoShow(): Show {
  return {
    id: DEMO_SHOW_ID,
    title: 'Демонстрационное шоу',
    version: 1,
    defaults: { transitionDurationMs: 400 },
    blocks: [
      { type: 'splash', id: 's1', title: 'Открывающая заставка', color: '#1e3a8a' },
      { type: 'video', id: 's2', title: 'Вступительное видео', mediaId: 'vid-intro' },
      { type: 'splash', id: 's4', title: 'Финальная заставка', color: '#14532d' },
    ],
  };
}
