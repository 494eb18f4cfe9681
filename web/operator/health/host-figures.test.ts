import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { hostProbes, memoryGb, parseHostFigures } from './host-figures';
import { createStageHealth, type DiagnosticsProbes } from './stage-health';

const page: DiagnosticsProbes = {
  gpu: () => ({ vendor: 'Apple Inc.', renderer: 'Apple GPU' }),
  measureFps: async () => 60,
  readHeapMb: () => null,
  screen: () => ({ width: 1920, height: 1080, devicePixelRatio: 1 }),
  machine: () => ({ cores: 4 }),
};

const MESA = {
  gpu_renderer: 'llvmpipe (LLVM 15.0.6, 256 bits)',
  gpu_vendor: 'Mesa',
  memory_mb: 7972,
  console_memory_mb: 311,
};

beforeEach(() => {
  vi.useFakeTimers({ now: 0 });
});
afterEach(() => {
  vi.useRealTimers();
});

/** The host's answers, one per call, the last repeated; an error is a refused call. */
const answering = (answers: unknown[]) =>
  vi.fn(async () => {
    const next = answers.length > 1 ? answers.shift() : answers[0];
    if (next instanceof Error) throw next;
    return next;
  });

/** A diagnostics engine on the host's figures. */
function onHost(ask: () => Promise<unknown>) {
  const lines: string[] = [];
  const engine = createStageHealth({
    log: (text) => void lines.push(text),
    removeTag: () => {},
    stageOnline: () => true,
    stageRenderStats: () => null,
    stageSlow: () => false,
    clearStageSlow: () => {},
    renderMode: () => 'auto',
    setRenderMode: () => {},
    offer: async () => false,
    probes: hostProbes(ask, page),
  });
  return { engine, lines, ask };
}

describe('the host figures', () => {
  test.each([
    [
      'a full answer',
      MESA,
      { gpu: { renderer: 'llvmpipe (LLVM 15.0.6, 256 bits)', vendor: 'Mesa' }, memoryMb: 7972, consoleMemoryMb: 311 },
    ],
    [
      'no GL at all',
      { ...MESA, gpu_renderer: '', gpu_vendor: '' },
      { gpu: null, memoryMb: 7972, consoleMemoryMb: 311 },
    ],
    [
      'a renderer without a vendor',
      { ...MESA, gpu_vendor: '' },
      {
        gpu: { renderer: 'llvmpipe (LLVM 15.0.6, 256 bits)', vendor: 'недоступно' },
        memoryMb: 7972,
        consoleMemoryMb: 311,
      },
    ],
    [
      'unknown memory',
      { ...MESA, memory_mb: null, console_memory_mb: -3 },
      { gpu: expect.anything(), memoryMb: null, consoleMemoryMb: null },
    ],
    [
      'wrong types',
      { gpu_renderer: 7, memory_mb: '8000', console_memory_mb: Number.NaN },
      { gpu: null, memoryMb: null, consoleMemoryMb: null },
    ],
    ['no record', 'x', { gpu: null, memoryMb: null, consoleMemoryMb: null }],
    [
      'a name past any driver',
      { gpu_renderer: 'x'.repeat(5000) },
      { gpu: { renderer: 'x'.repeat(200), vendor: 'недоступно' }, memoryMb: null, consoleMemoryMb: null },
    ],
  ])('%s', (_name, answer, figures) => {
    expect(parseHostFigures(answer)).toEqual(figures);
  });

  test.each([
    [7972, 8],
    [16000, 16],
    [512, 0.5],
  ])('%i MiB of memory read as %s GB', (mb, gb) => {
    expect(memoryGb(mb)).toBe(gb);
  });

  test('the report names the host GPU and memory, warns of software drawing and reads the console process', async () => {
    const { engine, lines } = onHost(answering([MESA]));
    await engine.logDiagnostics();
    expect(lines.slice(1, 5)).toEqual([
      'GPU: llvmpipe (LLVM 15.0.6, 256 bits) (Mesa)',
      'Внимание: похоже на программный рендеринг — включите «Экономный».',
      'Экран: 1920×1080, масштаб 100%',
      'CPU: 4 ядра, ОЗУ: 8 ГБ',
    ]);
    expect(lines.at(-1)).toBe('Память консоли: ≈ 311 МБ (процесс консоли)');
  });

  test('a host that fails leaves the page figures and "н/д"', async () => {
    const { engine, lines } = onHost(
      answering([new Error('Доступ запрещён: операция доступна только окну оператора')]),
    );
    await engine.logDiagnostics();
    expect(lines.slice(1, 4)).toEqual([
      'GPU: Apple GPU (Apple Inc.)',
      'Экран: 1920×1080, масштаб 100%',
      'CPU: 4 ядра, ОЗУ: н/д ГБ',
    ]);
    await expect(engine.gpuRenderer()).resolves.toBe('Apple GPU');
  });

  test('the heap probe starts on the host figure and samples the host every period', async () => {
    const ask = answering([
      { ...MESA, console_memory_mb: 300 },
      { ...MESA, console_memory_mb: 300 },
      { ...MESA, console_memory_mb: 440 },
    ]);
    const { engine, lines } = onHost(ask);
    await Promise.all([engine.startHeapProbe(), engine.startHeapProbe()]);
    await vi.advanceTimersByTimeAsync(16 * 60000);
    expect(lines).toEqual(['Память консоли растёт: 440 МБ (+140 МБ за 15 мин, пик 440 МБ)']);
    expect(ask.mock.calls.length).toBeGreaterThan(10);
    engine.dispose();
  });

  test('a page that lets go before the first answer starts no sampler', async () => {
    let answer: (value: unknown) => void = () => {};
    const { engine } = onHost(() => new Promise((resolve) => (answer = resolve)));
    const starting = engine.startHeapProbe();
    engine.dispose();
    answer(MESA);
    await starting;
    expect(vi.getTimerCount()).toBe(0);
  });
});
