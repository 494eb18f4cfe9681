import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { isGameEvent } from './game-events';
import { createGameHost, type GameFrame } from './game-host';

function fakeFrame(withWindow = true) {
  const posted: Array<Record<string, unknown>> = [];
  const loads = new Set<() => void>();
  const contentWindow = withWindow ? { postMessage: (m: Record<string, unknown>) => posted.push(m) } : null;
  const frame: GameFrame & { load(): void } = {
    contentWindow,
    addEventListener: (_t, l) => loads.add(l),
    removeEventListener: (_t, l) => loads.delete(l),
    load: () => loads.forEach((l) => l()),
  };
  return { frame, posted };
}

function fakeWindow() {
  const listeners = new Set<(e: MessageEvent) => void>();
  return {
    addEventListener: (_t: string, l: (e: MessageEvent) => void) => listeners.add(l),
    removeEventListener: (_t: string, l: (e: MessageEvent) => void) => listeners.delete(l),
    dispatch: (source: unknown, data: unknown) => listeners.forEach((l) => l({ source, data } as MessageEvent)),
    count: () => listeners.size,
  };
}

function fakeRuntime() {
  return { onStepReady: vi.fn(), onStepError: vi.fn(), publish: vi.fn() };
}

function setup(over: { config?: unknown; volume?: number; withWindow?: boolean } = {}) {
  const { frame, posted } = fakeFrame(over.withWindow ?? true);
  const messages = fakeWindow();
  const runtime = fakeRuntime();
  const host = createGameHost({
    frame,
    messages: messages as never,
    config: over.config,
    volume: over.volume,
    runtime: () => runtime,
    loadTag: 7,
  });
  host.start();
  return { host, frame, posted, messages, runtime };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('game host', () => {
  it('sends "init" once, 100 ms after the first load', () => {
    const { frame, posted } = setup({ config: { rounds: 2 } });
    frame.load();
    vi.advanceTimersByTime(99);
    expect(posted).toEqual([]);
    vi.advanceTimersByTime(1);
    frame.load();
    vi.advanceTimersByTime(500);
    expect(posted).toEqual([
      { type: 'init', requestId: 'r1', payload: { config: { rounds: 2 }, network: false, volume: 1 } },
    ]);
  });

  it('a volume change before the frame loads is what "init" carries', () => {
    const { host, frame, posted } = setup({ volume: 0.8 });
    host.setVolume(0.4);
    frame.load();
    vi.advanceTimersByTime(100);
    expect(posted.map((m) => [m.type, m.requestId, m.payload])).toEqual([
      ['setVolume', 'vol1', { volume: 0.4 }],
      ['init', 'r2', { config: {}, network: false, volume: 0.4 }],
    ]);
  });

  it('takes reports only from its own frame', () => {
    const { frame, messages, runtime } = setup();
    messages.dispatch({ postMessage() {} }, { type: 'ready' });
    expect(runtime.onStepReady).not.toHaveBeenCalled();
    messages.dispatch(frame.contentWindow, { type: 'ready' });
    expect(runtime.onStepReady).toHaveBeenCalledTimes(1);
    expect(runtime.onStepReady).toHaveBeenCalledWith(7);
  });

  it("routes errors, finishes and state changes, marking the events as the game's own", () => {
    const { frame, messages, runtime } = setup();
    messages.dispatch(frame.contentWindow, { type: 'error', payload: { code: 'boom', message: 'Сбой', fatal: true } });
    messages.dispatch(frame.contentWindow, { type: 'stateChanged', payload: { state: 'black_screen' } });
    messages.dispatch(frame.contentWindow, { type: 'finished', payload: { score: 3 } });
    expect(runtime.onStepError).toHaveBeenCalledWith('boom', 'Сбой', false, 7);
    const events = runtime.publish.mock.calls.map(([e]) => e);
    expect(events).toEqual([
      { kind: 'stateChanged', state: 'black_screen' },
      { kind: 'finished', payload: { score: 3 } },
    ]);
    expect(events.every(isGameEvent)).toBe(true);
  });

  it('stops listening when it stops, and a frame without a window swallows posts', () => {
    const { host, messages, runtime, frame } = setup();
    host.stop();
    expect(messages.count()).toBe(0);
    messages.dispatch(frame.contentWindow, { type: 'ready' });
    expect(runtime.onStepReady).not.toHaveBeenCalled();
    const bare = setup({ withWindow: false });
    expect(() => bare.host.sendCommand('start')).not.toThrow();
    bare.messages.dispatch(null, { type: 'ready' });
    expect(bare.runtime.onStepReady).not.toHaveBeenCalled();
  });
});
