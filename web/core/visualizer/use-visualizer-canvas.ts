import { computed, onBeforeUnmount, onMounted, ref, type Ref } from 'vue';
import { loadRenderProfileMode, resolveRenderProfile, type RenderProfile } from '../render/render-profile';
import { recordRenderFrame } from '../render/render-stats';
import { drawVisualizerFrame, newCanvasState, type DrawBounds } from './canvas-draw';
import { pageVisualizerFrame } from './frames';
import { resolveVisualizerLook, type VisualizerSettings } from './look';

export const PREVIEW_PIXEL_BUDGET = 420000;
export const PREVIEW_FRAME_INTERVAL_MS = 20;
const FALLBACK_TICK_MS = 33;
const FALLBACK_AFTER_MS = 120;

export interface VisualizerCanvasProps {
  block: VisualizerSettings;
  mode?: 'preview';
  renderProfile?: RenderProfile;
}

/**
 * Paces the canvas by the render profile. Animation frames do the drawing; a slow timer keeps a
 * throttled or hidden canvas alive, and a hidden document draws nothing at all.
 */
export function useVisualizerCanvas(props: VisualizerCanvasProps, canvas: Ref<HTMLCanvasElement | null>) {
  const trackId = ref(pageVisualizerFrame.frame.trackId);
  const look = computed(() => resolveVisualizerLook(props.block, trackId.value));
  const profile = computed(() => props.renderProfile ?? resolveRenderProfile(loadRenderProfileMode()));
  const preview = computed(() => props.mode === 'preview');
  const bounds = computed<DrawBounds>(() => ({
    pixelBudget: preview.value ? Math.min(profile.value.maxPixels, PREVIEW_PIXEL_BUDGET) : profile.value.maxPixels,
    dprCap: profile.value.dprCap,
    minDpr: profile.value.minDpr,
    density: profile.value.density,
    heavyEffects: profile.value.heavyEffects,
  }));
  const interval = computed(() => (preview.value ? PREVIEW_FRAME_INTERVAL_MS : profile.value.frameIntervalMs));

  const state = newCanvasState();
  let ctx: CanvasRenderingContext2D | null = null;
  let raf = 0;
  let timer: ReturnType<typeof setInterval> | undefined;
  let lastPaced = 0;
  let lastDrawn = 0;

  function draw(t: number): boolean {
    const el = canvas.value;
    if (!el || !ctx) return false;
    if (document.hidden || (preview.value && !document.hasFocus())) return false;
    const { frame, writtenAt } = pageVisualizerFrame;
    if (frame.trackId !== trackId.value) trackId.value = frame.trackId;
    return drawVisualizerFrame(el, ctx, state, {
      t,
      w: el.clientWidth,
      h: el.clientHeight,
      devicePixelRatio: window.devicePixelRatio,
      look: look.value,
      frame,
      frameAgeMs: Date.now() - writtenAt,
      bounds: bounds.value,
    });
  }

  function onAnimationFrame(t: number): void {
    raf = requestAnimationFrame(onAnimationFrame);
    const el = canvas.value;
    const now = Date.now();
    if (!el || now - lastPaced < interval.value) return;
    if (el.clientWidth === 0 || el.clientHeight === 0 || getComputedStyle(el).visibility === 'hidden') return;
    lastPaced = now;
    const drew = draw(t);
    lastDrawn = Date.now();
    if (drew) recordRenderFrame(el.width, el.height, profile.value.kind);
  }

  function onFallbackTick(): void {
    if (Date.now() - lastDrawn <= FALLBACK_AFTER_MS) return;
    draw(performance.now());
    lastDrawn = Date.now();
  }

  onMounted(() => {
    ctx = canvas.value?.getContext('2d') ?? null;
    raf = requestAnimationFrame(onAnimationFrame);
    timer = setInterval(onFallbackTick, FALLBACK_TICK_MS);
  });

  onBeforeUnmount(() => {
    cancelAnimationFrame(raf);
    clearInterval(timer);
    // A canvas taken out of the page keeps its pixels (a whole screen's worth on the stage, and as
    // much again in each layer) until the collector reaches it, and pixels are not what makes
    // WebKit's collector run: in a show that comes back to a visualizer every few blocks they pile
    // up by hundreds of megabytes. Emptying them frees them at once.
    state.layers.clear();
    const el = canvas.value;
    if (el) {
      el.width = 0;
      el.height = 0;
    }
    ctx = null;
  });
}
