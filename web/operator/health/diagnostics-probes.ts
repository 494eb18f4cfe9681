/** Small readings of the operator page's machine; none of them throws or waits for ever. */

export const UNAVAILABLE = 'недоступно';
export const MIB = 1024 * 1024;

export interface GpuInfo {
  vendor: string;
  renderer: string;
}

interface DebugRendererInfo {
  UNMASKED_VENDOR_WEBGL: number;
  UNMASKED_RENDERER_WEBGL: number;
}

const unavailable = (): GpuInfo => ({ vendor: UNAVAILABLE, renderer: UNAVAILABLE });

/**
 * Reads the graphics of a fresh canvas and gives its context back at once: a page holds only a
 * few WebGL contexts, and a probe that kept one would take it from the stage preview's canvas.
 */
export function probeGpuInfo(doc: Pick<Document, 'createElement'> | undefined): GpuInfo {
  if (!doc) return unavailable();
  let gl: WebGLRenderingContext | null = null;
  try {
    const canvas = doc.createElement('canvas') as HTMLCanvasElement;
    gl = (canvas.getContext('webgl') ?? canvas.getContext('experimental-webgl')) as WebGLRenderingContext | null;
    if (!gl) return unavailable();
    const debug = gl.getExtension('WEBGL_debug_renderer_info') as DebugRendererInfo | null;
    const vendor = gl.getParameter(debug ? debug.UNMASKED_VENDOR_WEBGL : gl.VENDOR);
    const renderer = gl.getParameter(debug ? debug.UNMASKED_RENDERER_WEBGL : gl.RENDERER);
    return { vendor: String(vendor ?? UNAVAILABLE), renderer: String(renderer ?? UNAVAILABLE) };
  } catch {
    return unavailable();
  } finally {
    try {
      gl?.getExtension('WEBGL_lose_context')?.loseContext();
    } catch {
      // The context goes with its canvas anyway.
    }
  }
}

let cachedGpu: GpuInfo | undefined;

/** The page's graphics, read once for the page's lifetime. */
export function getGpuInfo(): GpuInfo {
  cachedGpu ??= probeGpuInfo(typeof document === 'undefined' ? undefined : document);
  return cachedGpu;
}

const SOFTWARE_MARKS = ['swiftshader', 'llvmpipe', 'software', 'basic render'];

export function isSoftwareRenderer(text: string): boolean {
  const lower = String(text).toLowerCase();
  return SOFTWARE_MARKS.some((mark) => lower.includes(mark));
}

const positive = (value: number) => Number.isFinite(value) && value > 0;

/** The memory a canvas of this size holds in its buffers, in MiB. */
export function estimateBufferMb(width: number, height: number, buffers = 2): number {
  if (!positive(width) || !positive(height)) return 0;
  return (width * height * 4 * Math.max(1, buffers)) / MIB;
}

export interface FrameClock {
  requestFrame?: (callback: () => void) => unknown;
  now: () => number;
  setTimer: (callback: () => void, ms: number) => unknown;
  clearTimer: (handle: unknown) => void;
}

function pageFrameClock(): FrameClock {
  return {
    requestFrame:
      typeof requestAnimationFrame === 'function' ? (callback) => requestAnimationFrame(() => callback()) : undefined,
    now: () => performance.now(),
    setTimer: (callback, ms) => setTimeout(callback, ms),
    clearTimer: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  };
}

/** How long past its duration a measurement waits for frames before it gives up. */
export const FPS_GIVE_UP_AFTER_MS = 1000;

/**
 * Frames drawn per second over `durationMs`. A hidden or frozen page draws no frames at all; the
 * measurement then gives 0 one second after its duration rather than holding the report up.
 */
export function measureFps(durationMs = 1000, clock: FrameClock = pageFrameClock()): Promise<number> {
  const requestFrame = clock.requestFrame;
  if (!requestFrame) return Promise.resolve(0);
  return new Promise((resolve) => {
    const started = clock.now();
    let frames = 0;
    let done = false;
    const giveUp = clock.setTimer(() => finish(0), durationMs + FPS_GIVE_UP_AFTER_MS);
    function finish(fps: number): void {
      if (done) return;
      done = true;
      clock.clearTimer(giveUp);
      resolve(fps);
    }
    function frame(): void {
      if (done) return;
      frames += 1;
      const elapsed = clock.now() - started;
      if (elapsed >= durationMs) finish(Math.round((frames * 1000) / elapsed));
      else requestFrame!(frame);
    }
    requestFrame(frame);
  });
}

interface MemoryInfo {
  usedJSHeapSize?: unknown;
}

/** The page's used script heap in MiB, or null where the engine does not tell. */
export function readHeapMb(perf: { memory?: MemoryInfo } | undefined = globalThis.performance as never): number | null {
  const used = perf?.memory?.usedJSHeapSize;
  if (typeof used !== 'number' || !positive(used)) return null;
  return Math.round(used / MIB);
}
