import { describe, expect, test, vi } from 'vitest';
import {
  estimateBufferMb,
  isSoftwareRenderer,
  measureFps,
  probeGpuInfo,
  readHeapMb,
  type FrameClock,
} from './diagnostics-probes';

describe('the software renderer check', () => {
  test.each([
    ['Google SwiftShader', true],
    ['llvmpipe (LLVM 15.0.6, 256 bits)', true],
    ['Microsoft Basic Render Driver', true],
    ['Software Rasterizer', true],
    ['Mesa Intel(R) UHD Graphics 620', false],
    ['недоступно', false],
  ])('%s → %s', (renderer, software) => {
    expect(isSoftwareRenderer(renderer)).toBe(software);
  });
});

describe('the canvas buffer estimate', () => {
  test.each([
    [1920, 1080, undefined, 15.8203125],
    [1920, 1080, 3, 23.73046875],
    [1920, 1080, 0, 7.91015625],
    [0, 1080, 2, 0],
    [Number.NaN, 1080, 2, 0],
    [1920, Number.POSITIVE_INFINITY, 2, 0],
  ])('%s × %s in %s buffers', (width, height, buffers, mb) => {
    expect(estimateBufferMb(width, height, buffers)).toBe(mb);
  });
});

describe('the heap reading', () => {
  test.each([
    [{ memory: { usedJSHeapSize: 52_428_800 } }, 50],
    [{ memory: { usedJSHeapSize: 0 } }, null],
    [{ memory: { usedJSHeapSize: Number.NaN } }, null],
    [{ memory: { usedJSHeapSize: '5' } }, null],
    [{}, null],
    [undefined, null],
  ])('%j → %s', (perf, mb) => {
    expect(readHeapMb(perf as never)).toBe(mb);
  });
});

function frameClock(frameMs: number | null): FrameClock & { frames: () => number } {
  let frames = 0;
  return {
    frames: () => frames,
    requestFrame:
      frameMs === null
        ? () => {}
        : (callback) =>
            setTimeout(() => {
              frames += 1;
              callback();
            }, frameMs),
    now: () => Date.now(),
    setTimer: (callback, ms) => setTimeout(callback, ms),
    clearTimer: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  };
}

describe('the frame rate measurement', () => {
  test('counts frames over its duration', async () => {
    vi.useFakeTimers({ now: 0 });
    const fps = measureFps(1000, frameClock(20));
    await vi.advanceTimersByTimeAsync(1000);
    expect(await fps).toBe(50);
    vi.useRealTimers();
  });

  test('gives up with 0 one second after its duration when no frame comes, and not before', async () => {
    vi.useFakeTimers({ now: 0 });
    let result: number | undefined;
    void measureFps(1000, frameClock(null)).then((fps) => (result = fps));
    await vi.advanceTimersByTimeAsync(1999);
    expect(result).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(result).toBe(0);
    vi.useRealTimers();
  });

  test('is 0 at once without an animation-frame facility', async () => {
    expect(await measureFps(1000, { ...frameClock(20), requestFrame: undefined })).toBe(0);
  });
});

function fakeGl(options: { debug: boolean; throws?: boolean }) {
  const lose = vi.fn();
  const gl = {
    VENDOR: 1,
    RENDERER: 2,
    getExtension: (name: string) => {
      if (name === 'WEBGL_lose_context') return { loseContext: lose };
      return options.debug ? { UNMASKED_VENDOR_WEBGL: 10, UNMASKED_RENDERER_WEBGL: 20 } : null;
    },
    getParameter: (which: number) => {
      if (options.throws) throw new Error('lost');
      return { 1: 'WebKit', 2: 'WebKit WebGL', 10: 'Intel', 20: 'Mesa Intel UHD 620' }[which];
    },
  };
  return { gl, lose };
}

function docWith(contexts: Record<string, unknown>) {
  return { createElement: () => ({ getContext: (kind: string) => contexts[kind] ?? null }) } as never;
}

describe('the graphics probe', () => {
  test.each([
    [
      'unmasked names when the debug extension is offered',
      { debug: true },
      'webgl',
      { vendor: 'Intel', renderer: 'Mesa Intel UHD 620' },
    ],
    ['plain names otherwise', { debug: false }, 'webgl', { vendor: 'WebKit', renderer: 'WebKit WebGL' }],
    [
      'the older context name',
      { debug: true },
      'experimental-webgl',
      { vendor: 'Intel', renderer: 'Mesa Intel UHD 620' },
    ],
    ['a failing read', { debug: true, throws: true }, 'webgl', { vendor: 'недоступно', renderer: 'недоступно' }],
  ])('%s, and the context is given back', (_name, options, kind, info) => {
    const { gl, lose } = fakeGl(options);
    expect(probeGpuInfo(docWith({ [kind]: gl }))).toEqual(info);
    expect(lose).toHaveBeenCalledTimes(1);
  });

  test('without a context or a document', () => {
    expect(probeGpuInfo(docWith({}))).toEqual({ vendor: 'недоступно', renderer: 'недоступно' });
    expect(probeGpuInfo(undefined)).toEqual({ vendor: 'недоступно', renderer: 'недоступно' });
  });
});
