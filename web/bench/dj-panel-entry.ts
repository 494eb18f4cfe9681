// What the DJ panel benchmark's page mounts: the panel over a library of generated tracks, and
// the same number of rows as a bare list, with nothing of the panel around them.
import { createPinia } from 'pinia';
import { createApp, defineComponent, h, nextTick, reactive, ref } from 'vue';
import { createMusicEngine } from '../music/engine/music-engine';
import type { PlayerTrack } from '../music/engine/player-track';
import DJPanel from '../music/panels/DJPanel.vue';

export function library(count: number): PlayerTrack[] {
  return Array.from({ length: count }, (_, i) => ({
    id: `pt-${i}`,
    title: `Трек ${(i * 7919) % count}`,
    artist: `Исполнитель ${i % 97}`,
    album: `Альбом ${i % 31}`,
    path: `media://pt-${i}`,
    ext: 'mp3',
    addedAt: i,
    duration: 120 + (i % 240),
  }));
}

const settle = async () => {
  await nextTick();
  document.body.getBoundingClientRect();
  await new Promise((resolve) => requestAnimationFrame(() => resolve(null)));
};

/** Mounts, waits for the drawn frame, then flips the order once; both times in ms. */
export async function renderPanel(host: HTMLElement, tracks: PlayerTrack[]) {
  const engine = createMusicEngine({ storage: null, reactive: (state) => reactive(state) });
  const app = createApp(() => h(DJPanel, { engine, tracks }));
  app.use(createPinia());
  const t0 = performance.now();
  app.mount(host);
  await settle();
  const mounted = performance.now() - t0;
  const t1 = performance.now();
  (host.querySelector('[data-testid="dj-sort-direction"]') as HTMLElement).click();
  await settle();
  const flipped = performance.now() - t1;
  const rows = host.querySelectorAll('[data-testid="dj-row"]').length;
  app.unmount();
  engine.dispose();
  return { mounted, flipped, rows };
}

const BareList = defineComponent({
  props: {
    tracks: { type: Array as () => PlayerTrack[], required: true },
    reversed: { type: Boolean, default: false },
  },
  setup(props) {
    return () =>
      h(
        'div',
        { style: 'height:100%;overflow:auto' },
        (props.reversed ? [...props.tracks].reverse() : props.tracks).map((track, i) =>
          h(
            'div',
            { key: track.id, style: 'display:grid;grid-template-columns:38px 1.6fr 1fr 0.9fr 54px;height:44px' },
            [
              h('span', i + 1),
              h('span', track.title),
              h('span', track.artist),
              h('span', track.album),
              h('span', String(track.duration)),
            ],
          ),
        ),
      );
  },
});

export async function renderBareList(host: HTMLElement, tracks: PlayerTrack[]) {
  const reversed = ref(false);
  const app = createApp(() => h(BareList, { tracks, reversed: reversed.value }));
  const t0 = performance.now();
  app.mount(host);
  await settle();
  const mounted = performance.now() - t0;
  const t1 = performance.now();
  reversed.value = true;
  await settle();
  const flipped = performance.now() - t1;
  app.unmount();
  return { mounted, flipped };
}
