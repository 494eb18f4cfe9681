import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { stageFeatureSteps } from '../features';
import { offerSlot } from '../shell/offer-notice';
import { fakeConsole, openQuestion } from '../testing/fake-console';
import { useLogStore } from './log';
import { useSettingsStore } from './settings';
import { useStageHealthStore } from './stage-health';
import { useStageLinkStore } from './stage-link';

const beat = (fps: number) => ({
  phase: 'active',
  index: 0,
  render: { fps, width: 1280, height: 720, profileKind: 'balanced', ageMs: 1 },
});

/** A console whose stage was fine for 6 s and then drew three slow frames in a row. */
function slowStage() {
  const fake = fakeConsole({ steps: stageFeatureSteps() });
  const link = useStageLinkStore();
  link.listenStageBridge();
  fake.bridge.deliver('tarvelo:stageHeartbeat', beat(60));
  vi.advanceTimersByTime(6000);
  const slowBeats = () => {
    for (let n = 0; n < 3; n += 1) fake.bridge.deliver('tarvelo:stageHeartbeat', beat(18));
  };
  slowBeats();
  return { ...fake, link, slowBeats };
}

beforeEach(() => {
  vi.useFakeTimers({ now: 1_000_000 });
});
afterEach(() => {
  offerSlot.pending.value?.answer(false);
  vi.useRealTimers();
});

describe('the stage health in the console', () => {
  test('a slow stage is offered the economy profile once, in a notice that holds nothing up; declined, neither the beats nor the status bar ask again', async () => {
    const { steps, slowBeats } = slowStage();
    expect(offerSlot.pending.value?.message).toMatch(/^Сцена рисует всего 18 кадров в секунду\./);
    expect(openQuestion()).toBeNull();
    offerSlot.pending.value!.answer(false);
    await vi.advanceTimersByTimeAsync(0);
    vi.advanceTimersByTime(600001);
    slowBeats();
    await steps.offerEconomyMode();
    expect(offerSlot.pending.value).toBeNull();
    expect(useSettingsStore().renderMode).not.toBe('eco');
    expect(useLogStore().lines.map((line) => line.body)).toContain(
      'Оставлен текущий режим отрисовки — сменить можно в Настройки → Сцена',
    );
  });

  test('accepting switches the stage to eco and clears the slow mark', async () => {
    const { bridge, steps, link } = slowStage();
    offerSlot.pending.value!.answer(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(useSettingsStore().renderMode).toBe('eco');
    expect(link.stageSlow).toBe(false);
    expect(bridge.sent.at(-1)).toEqual({ command: 'tarvelo:renderProfile', payload: { mode: 'eco' } });
    await expect(steps.gpuRenderer()).resolves.toBe('недоступно');
    useStageHealthStore().disposeStageHealth();
  });
});

describe('the diagnostics in the desktop program', () => {
  test('name the graphics and the memory the host reads, and sample its web processes', async () => {
    const fake = fakeConsole({ isDesktop: true, steps: stageFeatureSteps() });
    fake.host.machine = {
      gpu_renderer: 'llvmpipe (LLVM 15.0.6, 256 bits)',
      gpu_vendor: 'Mesa',
      memory_mb: 3900,
      console_memory_mb: 250,
    };
    await fake.steps.startStageHealth();
    await vi.advanceTimersByTimeAsync(0);
    const report = fake.steps.logDiagnostics();
    await vi.advanceTimersByTimeAsync(2100);
    await report;
    const logged = useLogStore().lines.map((line) => line.body);
    expect(logged).toEqual(
      expect.arrayContaining([
        'GPU: llvmpipe (LLVM 15.0.6, 256 bits) (Mesa)',
        'Внимание: похоже на программный рендеринг — включите «Экономный».',
        expect.stringMatching(/^CPU: .*, ОЗУ: 4 ГБ$/),
        'Память консоли: ≈ 250 МБ',
      ]),
    );
    await expect(fake.steps.gpuRenderer()).resolves.toBe('llvmpipe (LLVM 15.0.6, 256 bits)');
    useStageHealthStore().disposeStageHealth();
  });
});

describe('the slow-frame-rate rule', () => {
  test.each([
    ['two low beats and a good one', [20, 20, 30], 6000, false],
    ['three low beats after the grace time', [20, 20, 20], 6000, true],
    ['three low beats inside the grace time', [20, 20, 20], 5000, false],
    ['21.9 fps is low, 22 is not', [21.9, 21.9, 22], 6000, false],
    ['three at 21.9', [21.9, 21.9, 21.9], 6000, true],
    ['a good beat after slow ones clears it', [20, 20, 20, 60], 6000, false],
    ['a beat without figures neither counts nor clears', [20, 20, null, 20], 6000, true],
  ] as [string, (number | null)[], number, boolean][])('%s', (_name, fpsList, after, slow) => {
    const { bridge } = fakeConsole({ steps: { offerEconomyMode: async () => {} } });
    const link = useStageLinkStore();
    link.listenStageBridge();
    bridge.deliver('tarvelo:stageHeartbeat', beat(60));
    vi.advanceTimersByTime(after);
    for (const fps of fpsList)
      bridge.deliver('tarvelo:stageHeartbeat', fps === null ? { phase: 'active', index: 0 } : beat(fps));
    expect(link.stageSlow).toBe(slow);
  });
});
