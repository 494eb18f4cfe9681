import { onBeforeUnmount, onMounted, type Ref } from 'vue';
import type { MusicEngine } from '../engine/music-engine';
import type { PageEnvironment } from '../engine/page-environment';
import { fitCanvas } from './canvas-fit';
import { barCount, drawSpectrum, IDLE_REDRAW_MS, spectrumLevels } from './spectrum-draw';

/** The live spectrum: every frame while the music plays, about 30 times a second while it idles. */
export function useSpectrum(options: {
  engine: MusicEngine;
  active: () => boolean;
  canvas: Ref<HTMLCanvasElement | null>;
  page: PageEnvironment;
}) {
  const { engine, canvas, page } = options;
  let frame: unknown;
  let phase = 0;
  let lastDrawn = -Infinity;

  function draw(): void {
    const el = canvas.value;
    const ctx = el?.getContext('2d');
    if (!el || !ctx) return;
    const { width, height, ratio } = fitCanvas(el, globalThis.devicePixelRatio);
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    phase += 0.02;
    const live = options.active();
    const spectrum = live ? engine.getSpectrum() : null;
    drawSpectrum(ctx, width, height, spectrumLevels(barCount(width), spectrum, phase), spectrum !== null);
  }

  function tick(): void {
    frame = page.requestFrame(tick);
    if (page.hidden()) return;
    const now = page.now();
    if (!options.active() && now - lastDrawn <= IDLE_REDRAW_MS) return;
    lastDrawn = now;
    draw();
  }

  onMounted(() => {
    frame = page.requestFrame(tick);
  });
  onBeforeUnmount(() => {
    if (frame !== undefined) page.cancelFrame(frame);
    frame = undefined;
  });
}
