import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { stageFeatureSeams } from '../feature-seams';
import { confirmSlot } from '../shell/ask-confirm';
import { fakeConsole } from '../testing/fake-console';
import { useLogStore } from './log';
import { useSettingsStore } from './settings';
import { useStageHealthStore } from './stage-health';
import { useStageLinkStore } from './stage-link';

const beat = (fps: number) => ({ phase: 'active', index: 0, render: { fps, width: 1280, height: 720, profileKind: 'balanced', ageMs: 1 } });

/** A console whose stage was fine for 6 s and then drew three slow frames in a row. */
function slowStage() {
  const fake = fakeConsole({ seams: stageFeatureSeams() });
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
  confirmSlot.pending.value?.answer(false);
  vi.useRealTimers();
});

describe('the stage health in the console', () => {
  test('a slow stage is offered the economy profile once; declined, neither the beats nor the status bar ask again', async () => {
    const { seams, slowBeats } = slowStage();
    expect(confirmSlot.pending.value?.message).toMatch(/^Сцена рисует всего 18 кадров в секунду\./);
    confirmSlot.pending.value!.answer(false);
    await vi.advanceTimersByTimeAsync(0);
    vi.advanceTimersByTime(600001);
    slowBeats();
    await seams.offerEconomyMode();
    expect(confirmSlot.pending.value).toBeNull();
    expect(useSettingsStore().renderMode).not.toBe('eco');
    expect(useLogStore().lines.map((line) => line.body)).toContain('Оставлен текущий режим отрисовки — сменить можно в Настройки → Сцена');
  });

  test('accepting switches the stage to eco and clears the slow mark', async () => {
    const { bridge, seams, link } = slowStage();
    confirmSlot.pending.value!.answer(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(useSettingsStore().renderMode).toBe('eco');
    expect(link.stageSlow).toBe(false);
    expect(bridge.sent.at(-1)).toEqual({ command: 'tarvelo:renderProfile', payload: { mode: 'eco' } });
    expect(seams.gpuRenderer()).toBe('недоступно');
    useStageHealthStore().disposeStageHealth();
  });
});
