import { nextTick, reactive, ref, shallowRef, toRaw, watch, type Ref, type ShallowRef } from 'vue';
import { blockLabel } from '../core/show/labels';
import type { Block } from '../core/show/model';
import { layerMediaOf, mediaIdsOf } from './block-media';
import type { MediaResolver } from './media-resolver';
import { releaseMedia } from '../core/media/released-media';
import { afterNextFrame } from '../core/render/after-next-frame';
import { startMedia } from './media-start';

export type LayerName = 'A' | 'B';

export interface LayerSlot {
  block: Block | null;
  /** Grows with every placement, so a placed block always gets fresh elements and a fresh game or chat. */
  placement: number;
  /** The runtime's tag of the load that placed the block. */
  tag: number;
}

/** What a layer's content gives the view. */
export interface LayerElements {
  video(): HTMLVideoElement | null;
  audio(): HTMLAudioElement | null;
  gameHost(): { sendCommand(name: string, args?: unknown): void } | null;
}

export const READY_DELAY_MS = 50;
const START_RETRY_MS = 100;
const START_RETRIES = 5;

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export interface StageLayersOptions {
  onStepReady: (tag: number) => void;
  resolver: MediaResolver;
  /** False when the profile has no transitions or the system asks for reduced motion. */
  transitions: () => boolean;
  volume: Ref<number>;
}

export function useStageLayers(options: StageLayersOptions) {
  const layers = reactive<Record<LayerName, LayerSlot>>({
    A: { block: null, placement: 0, tag: 0 },
    B: { block: null, placement: 0, tag: 0 },
  });
  const visible = ref<LayerName>('A');
  const fading = ref(false);
  const elements: Record<LayerName, ShallowRef<LayerElements | null>> = { A: shallowRef(null), B: shallowRef(null) };
  let placements = 0;
  let startTimer: ReturnType<typeof setTimeout> | undefined;

  const hidden = (): LayerName => (visible.value === 'A' ? 'B' : 'A');

  function mediaOf(name: LayerName): Array<HTMLMediaElement> {
    const el = elements[name].value;
    return [el?.video(), el?.audio()].filter((m): m is HTMLVideoElement | HTMLAudioElement => !!m);
  }

  function empty(name: LayerName): void {
    mediaOf(name).forEach(releaseMedia);
    layers[name].block = null;
  }

  function resolveMedia(block: Block): void {
    for (const id of mediaIdsOf(block)) void options.resolver.resolvePath(id).catch(() => {});
  }

  /**
   * A picture too large to draw fails the block's start before the block is placed: the stage goes
   * on showing what it shows, and the runtime reports the refusal.
   */
  async function refuseUndrawable(block: Block): Promise<void> {
    if (block.type !== 'splash' || typeof block.imageId !== 'string' || block.imageId === '') return;
    // The sync that asked for this load has set new media paths; they reach the view with the next update.
    await nextTick();
    const verdict = await options.resolver.checkPicture(block.imageId);
    if (verdict.state === 'refused') throw new Error(`Блок «${blockLabel(block) ?? ''}»: ${verdict.message}`);
  }

  function startVisible(attempt = 0): void {
    clearTimeout(startTimer);
    const name = visible.value;
    const el = elements[name].value;
    const need = layerMediaOf(layers[name].block);
    const video = el?.video() ?? null;
    const audio = el?.audio() ?? null;
    for (const m of [video, audio]) if (m) startMedia(m, () => options.volume.value);
    const missing = (need.video && !video) || (need.audio && !audio);
    if (missing && attempt < START_RETRIES) startTimer = setTimeout(() => startVisible(attempt + 1), START_RETRY_MS);
  }

  watch(visible, () => void nextTick(() => startVisible()));

  return {
    layers,
    visible,
    fading,
    elements,

    async load(block: Block, tag: number): Promise<void> {
      await refuseUndrawable(block);
      const target = hidden();
      // A block left here by an overtaken load is dropped; the block being placed is never paused.
      empty(target);
      layers[target] = { block: structuredClone(toRaw(block)), placement: ++placements, tag };
      // Counted from the placing, so that building the layer's content is not added to the step.
      const ready = sleep(READY_DELAY_MS);
      // The sync that asked for this load has set new media paths; they reach the view with the next update.
      await nextTick();
      resolveMedia(block);
      await ready;
      options.onStepReady(tag);
    },

    async show({ fadeMs = 0 }: { fadeMs?: number } = {}): Promise<void> {
      fading.value = true;
      if (options.transitions() && fadeMs > 0) await sleep(fadeMs);
      const previous = visible.value;
      visible.value = hidden();
      fading.value = false;
      await nextTick();
      // The block taken off goes quiet at once, so its sound does not go on under the next. Its
      // players let go of their files after the next block's first frame: tearing a decoder down
      // takes the page milliseconds that frame would otherwise wait for.
      mediaOf(previous).forEach((media) => media.pause());
      const placement = layers[previous].placement;
      void afterNextFrame().then(() => {
        if (layers[previous].placement === placement) empty(previous);
      });
    },

    clear(): void {
      empty('A');
      empty('B');
    },

    /** The runtime's copy of the shown block replaces the shown one in place after a sync. */
    refresh(current: Block | null): void {
      const shown = layers[visible.value].block;
      if (!current || !shown || current.id !== shown.id || current.type !== shown.type) return;
      layers[visible.value].block = structuredClone(toRaw(current));
      resolveMedia(current);
    },

    startVisible,
  };
}
