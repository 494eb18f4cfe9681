// @vitest-environment happy-dom
import { mount, type VueWrapper } from '@vue/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resolveRenderProfile, type RenderProfileMode } from '../render/render-profile';
import { recordRenderFrame } from '../render/render-stats';
import VisualizerCanvas from './VisualizerCanvas.vue';

vi.mock('../render/render-stats', () => ({ recordRenderFrame: vi.fn() }));

// Animation frames come on a 16 ms grid (the fake clock's display); the visualizer's own timer
// runs beside them.
const FAKED = [
  'setTimeout',
  'clearTimeout',
  'setInterval',
  'clearInterval',
  'requestAnimationFrame',
  'cancelAnimationFrame',
  'Date',
  'performance',
] as const;

/** Wall-clock times at which the mounted canvas was drawn on (the fake clock stands still within a frame). */
let draws: number[] = [];
let wrapper: VueWrapper | null = null;

function stubContexts() {
  const gradient = { addColorStop() {} };
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(function (this: HTMLCanvasElement) {
    // eslint-disable-next-line @typescript-eslint/no-this-alias -- the proxy's arrows need the canvas the stub was called on
    const canvas = this;
    return new Proxy({ canvas } as Record<string, unknown>, {
      get: (target, name: string) =>
        name in target
          ? target[name]
          : (..._args: unknown[]) => {
              if (canvas.classList.contains('visualizer-canvas') && draws.at(-1) !== Date.now()) draws.push(Date.now());
              return name.startsWith('create') ? gradient : undefined;
            },
      set: (target, name: string, value) => ((target[name] = value), true),
    }) as unknown as CanvasRenderingContext2D;
  } as unknown as typeof HTMLCanvasElement.prototype.getContext);
}

function mountCanvas({
  mode,
  profile = 'auto',
  width = 1920,
  height = 1080,
}: { mode?: 'preview'; profile?: RenderProfileMode; width?: number; height?: number } = {}) {
  wrapper = mount(VisualizerCanvas, {
    props: {
      block: { id: 'v', preset: 'bars' },
      mode,
      renderProfile: resolveRenderProfile(profile, { hardwareConcurrency: 8, deviceMemory: 8 }),
    },
    attachTo: document.body,
  });
  const el = wrapper.find('canvas').element as HTMLCanvasElement;
  Object.defineProperty(el, 'clientWidth', { configurable: true, value: width });
  Object.defineProperty(el, 'clientHeight', { configurable: true, value: height });
  return el;
}

const gaps = (times: number[]) => times.slice(1).map((t, i) => t - times[i]);

beforeEach(() => {
  draws = [];
  vi.useFakeTimers({ toFake: [...FAKED], now: 1_000_000 });
  vi.mocked(recordRenderFrame).mockClear();
  stubContexts();
});

afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  vi.useRealTimers();
  vi.restoreAllMocks();
  Reflect.deleteProperty(document, 'hidden');
});

describe('visualizer canvas pacing', () => {
  it.each([
    // 16 ms frames: balanced (20 ms) draws every second one, eco (33 ms) every third, quality (16 ms) each.
    { profile: 'auto' as const, gap: 32 },
    { profile: 'eco' as const, gap: 48 },
    { profile: 'quality' as const, gap: 16 },
  ])('draws on every animation frame that $profile pacing allows', ({ profile, gap }) => {
    mountCanvas({ profile });
    vi.advanceTimersByTime(1000);
    expect(draws.length).toBeGreaterThan(900 / gap);
    expect(new Set(gaps(draws))).toEqual(new Set([gap]));
  });

  it('paces previews at 20 ms whatever the profile', () => {
    vi.spyOn(document, 'hasFocus').mockReturnValue(true);
    mountCanvas({ mode: 'preview', profile: 'eco' });
    vi.advanceTimersByTime(1000);
    expect(new Set(gaps(draws))).toEqual(new Set([32]));
  });

  it('records every paced frame with the canvas pixel size and the profile kind', () => {
    mountCanvas({ profile: 'eco' });
    vi.advanceTimersByTime(500);
    expect(vi.mocked(recordRenderFrame).mock.calls.length).toBe(draws.length);
    expect(vi.mocked(recordRenderFrame)).toHaveBeenLastCalledWith(1152, 648, 'eco');
  });

  it('draws a hidden layer only from its slow timer, about every 132 ms, and records none of it', () => {
    const el = mountCanvas();
    el.style.visibility = 'hidden';
    vi.advanceTimersByTime(1320);
    expect(new Set(gaps(draws))).toEqual(new Set([132]));
    expect(draws.length).toBeGreaterThanOrEqual(9);
    expect(recordRenderFrame).not.toHaveBeenCalled();
  });

  it('keeps drawing from its timer when animation frames stop coming', () => {
    vi.spyOn(window, 'requestAnimationFrame').mockReturnValue(0);
    mountCanvas();
    vi.advanceTimersByTime(1320);
    expect(new Set(gaps(draws))).toEqual(new Set([132]));
  });

  it.each([
    [
      'the document is hidden',
      () => Object.defineProperty(document, 'hidden', { configurable: true, value: true }),
      {},
    ],
    [
      'a preview window lacks the focus',
      () => vi.spyOn(document, 'hasFocus').mockReturnValue(false),
      { mode: 'preview' as const },
    ],
    ['the canvas has no height', () => undefined, { height: 0 }],
  ])('draws nothing while %s', (_, arrange, options) => {
    arrange();
    mountCanvas(options);
    vi.advanceTimersByTime(1000);
    expect(draws).toEqual([]);
    expect(recordRenderFrame).not.toHaveBeenCalled();
  });

  it('stops both its frames and its timer when unmounted', () => {
    mountCanvas();
    vi.advanceTimersByTime(200);
    expect(draws.length).toBeGreaterThan(0);
    wrapper?.unmount();
    wrapper = null;
    const drawn = draws.length;
    vi.advanceTimersByTime(1000);
    expect(draws.length).toBe(drawn);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('lets go of the pixels of its canvas and of every layer when unmounted', () => {
    const made: HTMLCanvasElement[] = [];
    const create = document.createElement.bind(document);
    vi.spyOn(document, 'createElement').mockImplementation(((name: string) => {
      const element = create(name);
      if (name === 'canvas') made.push(element as HTMLCanvasElement);
      return element;
    }) as typeof document.createElement);
    const el = mountCanvas();
    vi.advanceTimersByTime(200);
    const layers = made.filter((canvas) => canvas !== el);
    expect(layers.length).toBeGreaterThanOrEqual(2);
    expect([el, ...layers].every((canvas) => canvas.width * canvas.height > 0)).toBe(true);
    wrapper?.unmount();
    wrapper = null;
    expect([el, ...layers].map((canvas) => [canvas.width, canvas.height])).toEqual([el, ...layers].map(() => [0, 0]));
  });
});
