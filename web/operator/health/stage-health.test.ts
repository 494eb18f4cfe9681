import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { RenderProfileMode } from '../../core/render/render-profile';
import type { StageRenderStats } from '../stores/heartbeat';
import { CONSOLE_MEMORY_UNKNOWN, createStageHealth, type DiagnosticsProbes } from './stage-health';

beforeEach(() => {
  vi.useFakeTimers({ now: 0 });
});
afterEach(() => {
  vi.useRealTimers();
});

const STAGE: StageRenderStats = { fps: 18, width: 1280, height: 720, profileKind: 'balanced', ageMs: 5 };

function probes(overrides: Partial<DiagnosticsProbes> = {}): DiagnosticsProbes {
  return {
    gpu: () => ({ vendor: 'Intel', renderer: 'llvmpipe (LLVM 15)' }),
    measureFps: async () => 60,
    readHeapMb: () => 50,
    screen: () => ({ width: 1920, height: 1080, devicePixelRatio: 1.25 }),
    machine: () => ({ cores: 8 }),
    ...overrides,
  };
}

function health(
  options: {
    answer?: boolean;
    mode?: RenderProfileMode;
    stats?: StageRenderStats | null;
    probes?: DiagnosticsProbes;
  } = {},
) {
  const lines: { text: string; tag?: string }[] = [];
  const state = { slow: true, online: true, mode: options.mode ?? ('auto' as RenderProfileMode) };
  const askConfirm = vi.fn(async (_message: string, _options?: object) => options.answer ?? false);
  const setRenderMode = vi.fn((mode: RenderProfileMode) => (state.mode = mode));
  const engine = createStageHealth({
    log: (text, tag) => lines.push(tag === undefined ? { text } : { text, tag }),
    removeTag: (tag) => lines.splice(0, lines.length, ...lines.filter((line) => line.tag !== tag)),
    stageOnline: () => state.online,
    stageRenderStats: () => (options.stats === undefined ? STAGE : options.stats),
    stageSlow: () => state.slow,
    clearStageSlow: () => (state.slow = false),
    renderMode: () => state.mode,
    setRenderMode,
    offer: askConfirm,
    probes: options.probes ?? probes(),
  });
  return { engine, lines, state, askConfirm, setRenderMode, texts: () => lines.map((line) => line.text) };
}

describe('the economy offer', () => {
  test.each([
    ['accepted', true, 'Включён «Экономный» режим отрисовки сцены (низкий FPS)', false],
    ['declined', false, 'Оставлен текущий режим отрисовки — сменить можно в Настройки → Сцена', true],
  ])('%s: asks once per page, whatever the answer', async (_name, answer, logged, stillSlow) => {
    const h = health({ answer });
    await h.engine.offerEconomyMode();
    await h.engine.offerEconomyMode();
    expect(h.askConfirm).toHaveBeenCalledTimes(1);
    expect(h.askConfirm).toHaveBeenCalledWith(
      'Сцена рисует всего 18 кадров в секунду. Включить «Экономный» режим отрисовки? Он снижает нагрузку на видеокарту, а шоу остаётся тем же — чуть проще эффекты.',
      { okLabel: 'Включить «Экономный»', cancelLabel: 'Оставить как есть' },
    );
    expect(h.texts()).toEqual([logged]);
    expect(h.setRenderMode).toHaveBeenCalledTimes(answer ? 1 : 0);
    expect(h.state.slow).toBe(stillSlow);
  });

  test.each([
    [2, 'всего 2 кадра в секунду'],
    [5, 'всего 5 кадров в секунду'],
    [21, 'всего 21 кадр в секунду'],
    [12, 'всего 12 кадров в секунду'],
  ])('at %i fps says "%s"', async (fps, speed) => {
    const h = health({ stats: { fps, width: 1280, height: 720, profileKind: 'balanced', ageMs: 1 } });
    await h.engine.offerEconomyMode();
    expect(h.askConfirm.mock.calls[0]![0]).toMatch(new RegExp(`^Сцена рисует ${speed}\\. Включить`));
  });

  test('says "медленно" without figures, and asks nothing in eco mode or while the stage keeps up', async () => {
    const unknown = health({ stats: null });
    await unknown.engine.offerEconomyMode();
    expect(unknown.askConfirm.mock.calls[0]![0]).toMatch(/^Сцена рисует медленно\. /);
    const eco = health({ mode: 'eco' });
    await eco.engine.offerEconomyMode();
    const fine = health();
    fine.state.slow = false;
    await fine.engine.offerEconomyMode();
    expect(eco.askConfirm).not.toHaveBeenCalled();
    expect(fine.askConfirm).not.toHaveBeenCalled();
    fine.state.slow = true;
    await fine.engine.offerEconomyMode();
    expect(fine.askConfirm).toHaveBeenCalledTimes(1);
  });
});

describe('the diagnostics report', () => {
  test('a second report replaces the first one, other lines stay', async () => {
    let fps = 60;
    const h = health({ probes: probes({ measureFps: async () => fps }) });
    h.lines.push({ text: 'Оператор готов' });
    await h.engine.logDiagnostics();
    fps = 0;
    await h.engine.logDiagnostics();
    expect(h.texts()[0]).toBe('Оператор готов');
    expect(h.texts().filter((text) => text.startsWith('— Диагностика'))).toHaveLength(1);
    expect(h.texts()).toContain('FPS оператора: н/д');
    expect(h.lines.slice(1).every((line) => line.tag === 'diag')).toBe(true);
  });

  test('a call while a report is being made is ignored, and the report never hangs on frames', async () => {
    let release!: (fps: number) => void;
    const h = health({ probes: probes({ measureFps: () => new Promise((resolve) => (release = resolve)) }) });
    const first = h.engine.logDiagnostics();
    await h.engine.logDiagnostics();
    release(30);
    await first;
    expect(h.texts().filter((text) => text.startsWith('— Диагностика'))).toHaveLength(1);
  });

  test('with a heap probe the report shows the trend once it spans a minute', async () => {
    let heap = 50;
    const h = health({ probes: probes({ readHeapMb: () => heap }) });
    h.engine.startHeapProbe();
    heap = 58;
    await vi.advanceTimersByTimeAsync(3 * 60000);
    heap = 61;
    const report = h.engine.logDiagnostics();
    await vi.advanceTimersByTimeAsync(0);
    await report;
    expect(h.texts().at(-1)).toBe('Память консоли: ≈ 61 МБ, пик 61 МБ, +11 МБ за 3 мин');
    h.engine.dispose();
  });
});

describe('the heap probe and the health log', () => {
  // The reading is the console's whole process, which moves by far more than a script heap does
  // without anything leaking: only 128 MB more over the report period is news.
  test.each([
    [227, []],
    [228, ['Память консоли растёт: 228 МБ (+128 МБ за 15 мин, пик 228 МБ)']],
  ])(
    'the probe starts once, only where the engine reports a reading, and logs a lasting growth to %s МБ',
    async (grown, said) => {
      const none = health({ probes: probes({ readHeapMb: () => null }) });
      none.engine.startHeapProbe();
      let heap = 100;
      const h = health({ probes: probes({ readHeapMb: () => heap }) });
      h.engine.startHeapProbe();
      h.engine.startHeapProbe();
      heap = grown;
      vi.advanceTimersByTime(15 * 60000);
      expect(h.texts()).toEqual(said);
      h.engine.dispose();
      vi.advanceTimersByTime(60 * 60000);
      expect(h.texts()).toEqual(said);
      expect(none.texts()).toEqual([]);
    },
  );

  test('inside the host a console whose process is not found yet says so and is watched once it is', async () => {
    let heap: number | null = null;
    const h = health({ probes: probes({ readHeapMb: () => heap, refresh: async () => {} }) });
    await h.engine.startHeapProbe();
    expect(h.texts()).toEqual([CONSOLE_MEMORY_UNKNOWN]);
    vi.advanceTimersByTime(60000);
    heap = 100;
    vi.advanceTimersByTime(60000);
    heap = 300;
    vi.advanceTimersByTime(15 * 60000);
    expect(h.texts().at(-1)).toBe('Память консоли растёт: 300 МБ (+200 МБ за 15 мин, пик 300 МБ)');
    h.engine.dispose();
  });

  test('logs the stage every 10 minutes while it answers with figures, with the heap when sampled', () => {
    const h = health();
    h.engine.startHealthLog();
    h.engine.startHealthLog();
    vi.advanceTimersByTime(600000);
    h.engine.startHeapProbe();
    vi.advanceTimersByTime(600000);
    h.state.online = false;
    vi.advanceTimersByTime(600000);
    expect(h.texts()).toEqual([
      'Сцена: 18 fps, буфер 1280×720 ≈ 7.0 МБ, профиль balanced',
      'Сцена: 18 fps, буфер 1280×720 ≈ 7.0 МБ, профиль balanced; память консоли 50 МБ',
    ]);
    h.engine.dispose();
    h.state.online = true;
    vi.advanceTimersByTime(600000);
    expect(h.texts()).toHaveLength(2);
  });
});
