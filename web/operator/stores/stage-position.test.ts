import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { fakeConsole } from '../testing/fake-console';
import { useLogStore } from './log';
import { useProgramStore } from './program';
import { useStageLinkStore } from './stage-link';
import {
  POSITION_HELD_REFUSAL,
  POSITION_HELD_TITLE,
  POSITION_UNANSWERED,
  useStagePositionStore,
} from './stage-position';

const beat = (index: number, extra: Record<string, unknown> = {}) => ({
  phase: 'active',
  index,
  overlay: 'none',
  visibility: 'visible',
  render: null,
  ...extra,
});

/** A console on fakes, its program back from the repositories, listening to the stage. */
async function consoleOnFakes(recoveredFrom: string) {
  const toasts: string[] = [];
  const fake = fakeConsole({ isDesktop: true, recoveredFrom, steps: { showMediaToast: (text) => toasts.push(text) } });
  const link = useStageLinkStore();
  link.listenStageBridge();
  const program = useProgramStore();
  await program.refreshOperatorData();
  const position = useStagePositionStore();
  const stageHeard = () => fake.bridge.sent.filter((m) => m.command !== 'tarvelo:showLoaded');
  return {
    ...fake,
    link,
    program,
    position,
    toasts,
    stageHeard,
    logged: () => useLogStore().lines.map((line) => line.body),
  };
}

/** Every way the operator can move the show, as the console's controls call them. */
const MOVES = {
  start: (p: ReturnType<typeof useProgramStore>) => p.dispatchCommand('start'),
  next: (p: ReturnType<typeof useProgramStore>) => p.next(),
  back: (p: ReturnType<typeof useProgramStore>) => p.back(),
  repeat: (p: ReturnType<typeof useProgramStore>) => p.dispatchCommand('repeat'),
  jump: (p: ReturnType<typeof useProgramStore>) => p.goToStep(1),
  'stage on': (p: ReturnType<typeof useProgramStore>) => p.resumeAfterBlack(),
};

beforeEach(() => {
  vi.useFakeTimers({ now: 1_000_000 });
});
afterEach(() => {
  vi.useRealTimers();
});

describe('a console back from its own crash, with the stage showing a block', () => {
  test.each(Object.entries(MOVES))('«%s» before the stage answered moves nothing and says why', async (_name, move) => {
    const { program, position, stageHeard, toasts, logged } = await consoleOnFakes('crashed');
    expect(position.held).toBe(true);
    await move(program);
    expect(stageHeard()).toEqual([]);
    expect({ index: program.currentIndex, preview: program.previewIndex, phase: program.phase }).toEqual({
      index: -1,
      preview: -1,
      phase: 'idle',
    });
    expect(logged()).toContain(POSITION_HELD_REFUSAL);
    expect(toasts).toEqual([POSITION_HELD_TITLE]);
  });

  test('asks the stage, takes the step it answers with, and then «Далее» goes on from there', async () => {
    const { program, position, bridge, stageHeard } = await consoleOnFakes('crashed');
    position.ask();
    expect(stageHeard()).toEqual([{ command: 'tarvelo:syncRequest' }]);
    bridge.deliver('tarvelo:stageHeartbeat', beat(1));
    await vi.waitFor(() => expect(position.held).toBe(false));
    expect({ index: program.currentIndex, phase: program.phase }).toEqual({ index: 1, phase: 'active' });
    bridge.sent.length = 0;
    await program.next();
    expect(stageHeard()).toEqual([
      { command: 'next' },
      { command: 'tarvelo:stepChanged', payload: { index: 2, phase: 'active' } },
    ]);
  });

  test('with no answer it lets go after the bound and a start is a fresh one', async () => {
    const { program, position, bridge, logged } = await consoleOnFakes('crashed');
    position.ask();
    await vi.advanceTimersByTimeAsync(3999);
    expect(position.held).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    expect(position.held).toBe(false);
    expect(logged()).toContain(POSITION_UNANSWERED);
    bridge.sent.length = 0;
    await program.dispatchCommand('start');
    expect(bridge.sent).toEqual([
      { command: 'start' },
      { command: 'tarvelo:stepChanged', payload: { index: 0, phase: 'active' } },
    ]);
    // A stage that speaks up after the operator started does not move the console back.
    bridge.deliver('tarvelo:stageHeartbeat', beat(2));
    await vi.advanceTimersByTimeAsync(0);
    expect(program.currentIndex).toBe(0);
  });

  test('a stage that answers only after the bound is still followed while the operator has not moved', async () => {
    const { program, position, bridge } = await consoleOnFakes('crashed');
    position.ask();
    await vi.advanceTimersByTimeAsync(4000);
    bridge.deliver('tarvelo:stageHeartbeat', beat(2));
    await vi.waitFor(() => expect(program.currentIndex).toBe(2));
  });

  test('a stage stopped on a step is taken as stopped there, not as live', async () => {
    const { program, position, bridge, logged } = await consoleOnFakes('crashed');
    position.ask();
    bridge.deliver('tarvelo:stageHeartbeat', beat(2, { phase: 'stopped' }));
    await vi.waitFor(() => expect(position.held).toBe(false));
    expect({ index: program.currentIndex, phase: program.phase, label: program.phaseLabel }).toEqual({
      index: 2,
      phase: 'stopped',
      label: 'Не запущено',
    });
    expect(logged()).toContain('Консоль: показ на сцене остановлен — кнопки консоли показывают это');
  });

  test('the black screen stays at hand while held, and the answer still gives the way back to the step', async () => {
    const { program, position, bridge, stageHeard } = await consoleOnFakes('crashed');
    position.ask();
    await program.dispatchCommand('blackScreen');
    expect(stageHeard().at(-1)).toEqual({ command: 'blackScreen' });
    bridge.deliver('tarvelo:stageHeartbeat', beat(2, { phase: 'black', overlay: 'black' }));
    await vi.waitFor(() => expect(position.held).toBe(false));
    expect({ index: program.currentIndex, overlay: program.overlay }).toEqual({ index: 2, overlay: 'black' });
    bridge.sent.length = 0;
    await program.resumeAfterBlack();
    expect(stageHeard()).toEqual([
      { command: 'tarvelo:seek', payload: { index: 2 } },
      { command: 'tarvelo:stepChanged', payload: { index: 2, phase: 'active' } },
    ]);
  });

  test('a position already taken from a beat is not asked for again', async () => {
    const { position, bridge, stageHeard } = await consoleOnFakes('crashed');
    bridge.deliver('tarvelo:stageHeartbeat', beat(1));
    await vi.waitFor(() => expect(position.held).toBe(false));
    position.ask();
    expect(position.held).toBe(false);
    expect(stageHeard()).toEqual([]);
  });
});

describe('a console started afresh', () => {
  test('is not held, and its start goes out at once', async () => {
    const { program, position, bridge } = await consoleOnFakes('');
    expect(position.held).toBe(false);
    bridge.sent.length = 0;
    await program.dispatchCommand('start');
    expect(bridge.sent.map((m) => m.command)).toEqual(['start', 'tarvelo:stepChanged']);
  });

  test('with no stage to ask lets go of a hold at once', async () => {
    const { program, position, bridge } = await consoleOnFakes('crashed');
    position.forgo();
    expect(position.held).toBe(false);
    bridge.deliver('tarvelo:stageHeartbeat', beat(2));
    await vi.advanceTimersByTimeAsync(0);
    expect(program.currentIndex).toBe(-1);
  });
});
