import { onBeforeUnmount, onMounted, ref, watch, type Ref } from 'vue';
import type { MusicEngine } from '../engine/music-engine';
import type { PageEnvironment } from '../engine/page-environment';
import type { PlayerTrack } from '../engine/player-track';
import { fitCanvas } from './canvas-fit';
import { COMPACT_BUCKETS, drawWaveform, FULL_BUCKETS, pointerRatio, progressOf, trackLength } from './waveform-draw';

export interface WaveformOptions {
  engine: MusicEngine;
  track: () => PlayerTrack | null;
  compact: () => boolean;
  canvas: Ref<HTMLCanvasElement | null>;
  page: PageEnvironment;
}

/**
 * A track's peaks drawn with the played part highlighted; a click or a drag seeks. The frame loop
 * runs only while something moves (the track plays, or the peaks, hover or drag changed) and the
 * page is visible.
 */
export function useWaveform(options: WaveformOptions) {
  const { engine, canvas, page } = options;
  const peaks = ref<number[]>([]);
  const hover = ref<number | null>(null);
  const dragging = ref(false);
  const redraw = ref(0);
  let request = 0;
  let frame: unknown;
  let drawnAt = -1;
  let mounted = false;

  const length = () => trackLength(engine.duration, options.track()?.duration);

  function draw(): void {
    drawnAt = redraw.value;
    const el = canvas.value;
    const ctx = el?.getContext('2d');
    if (!el || !ctx) return;
    const { width, height, ratio } = fitCanvas(el, globalThis.devicePixelRatio);
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    drawWaveform(ctx, {
      width,
      height,
      peaks: peaks.value,
      compact: options.compact(),
      progress: progressOf(engine.currentTime, length()),
      hover: hover.value,
      dragging: dragging.value,
    });
  }

  function loop(): void {
    frame = undefined;
    if (!mounted || !canvas.value || page.hidden()) return;
    if (!engine.isPlaying && drawnAt === redraw.value) return;
    draw();
    frame = page.requestFrame(loop);
  }

  function wake(): void {
    if (mounted && frame === undefined) frame = page.requestFrame(loop);
  }

  async function loadPeaks(track: PlayerTrack | null): Promise<void> {
    const mine = ++request;
    peaks.value = [];
    redraw.value += 1;
    if (!track) return;
    try {
      const answer = await engine.getPeaks(track, options.compact() ? COMPACT_BUCKETS : FULL_BUCKETS);
      if (mine === request && mounted) peaks.value = answer;
    } catch {
      // The placeholder shape stays.
    }
  }

  function seekAt(clientX: number): void {
    const el = canvas.value;
    const total = length();
    if (!el || total <= 0) return;
    const rect = el.getBoundingClientRect();
    engine.seek(pointerRatio(clientX, rect.left, rect.width) * total);
  }

  function hoverAt(clientX: number): void {
    const el = canvas.value;
    if (!el) return;
    const rect = el.getBoundingClientRect();
    hover.value = pointerRatio(clientX, rect.left, rect.width);
  }

  const handlers = {
    pointerdown(event: PointerEvent) {
      dragging.value = true;
      (event.currentTarget as Element | null)?.setPointerCapture?.(event.pointerId);
      seekAt(event.clientX);
    },
    pointermove(event: PointerEvent) {
      hoverAt(event.clientX);
      if (dragging.value) seekAt(event.clientX);
    },
    pointerup() {
      dragging.value = false;
    },
    pointercancel() {
      dragging.value = false;
    },
    pointerleave() {
      hover.value = null;
    },
  };

  watch([peaks, hover, dragging, () => engine.currentTime], () => {
    redraw.value += 1;
  });
  watch([redraw, () => engine.isPlaying], wake);
  watch(
    () => options.track()?.id,
    () => void loadPeaks(options.track()),
  );

  let stopVisibility = () => {};
  onMounted(() => {
    mounted = true;
    stopVisibility = page.onVisibilityChange(wake);
    void loadPeaks(options.track());
    draw();
  });
  onBeforeUnmount(() => {
    mounted = false;
    request += 1;
    if (frame !== undefined) page.cancelFrame(frame);
    frame = undefined;
    stopVisibility();
  });

  return { peaks, hover, dragging, handlers };
}
