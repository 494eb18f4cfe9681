// @vitest-environment happy-dom
import { afterEach, describe, expect, test } from 'vitest';
import type { BridgeMessage } from '../../core/bridge/commands';
import { resolveRenderProfile } from '../../core/render/render-profile';
import { memoryRepositories } from '../../core/repos/testing/memory-ports';
import type { Show } from '../../core/show/model';
import { ShowRuntime } from '../../core/show/runtime';
import { usePlayerStore } from '../../music/store/player';
import { musicSteps } from '../music-link';
import { createStageMessageHandler, type StageRuntime } from '../../stage/stage-messages';
import { initialStageState } from '../../stage/stage-state';
import { sendGameCommand } from '../panels/quiz/use-game-control';
import { fakeConsole } from '../testing/fake-console';
import { useEmergencyStore } from './emergency';
import { useProgramStore } from './program';
import { PROGRAM_KEY } from './program-storage';
import { useSettingsStore } from './settings';
import { useStageLinkStore } from './stage-link';

const splash = (id: string) => ({ type: 'splash' as const, id, title: `Заставка ${id}`, color: '#000' });
const fiveBlocks: Show = { id: 'show-5', title: 'Пять', version: 1, blocks: ['a', 'b', 'c', 'd', 'e'].map(splash) };

const ACTING: readonly (keyof StageRuntime)[] = [
  'loadShowData',
  'loadShow',
  'seekTo',
  'stepTo',
  'repeat',
  'stop',
  'dispatch',
  'sendGameCommand',
  'emergencySplash',
  'blackScreen',
];

/**
 * The stage's real runtime behind a recorder: every call the stage's message handler makes that
 * changes the picture is written down, the runtime's own calls inside it are not.
 */
function recordedStage() {
  const real = new ShowRuntime(memoryRepositories(), { headless: true });
  const acts: unknown[][] = [];
  const running: Promise<unknown>[] = [];
  const runtime = new Proxy(real, {
    get(target, name: string) {
      const member = Reflect.get(target, name, target) as unknown;
      if (typeof member !== 'function') return member;
      return (...args: unknown[]) => {
        if ((ACTING as string[]).includes(name)) acts.push(name === 'loadShowData' ? [name] : [name, ...args]);
        const result = (member as (...a: unknown[]) => unknown).apply(target, args);
        if (result instanceof Promise) running.push(result);
        return result;
      };
    },
  }) as unknown as StageRuntime;
  const profiles: string[] = [];
  const state = initialStageState('', resolveRenderProfile('auto'));
  const handler = createStageMessageHandler({
    runtime,
    state,
    applyVisualizerFrame: () => {},
    applyRenderProfile: (mode) => profiles.push(mode),
    beat: () => {},
  });
  async function hear(messages: BridgeMessage[]): Promise<void> {
    for (const message of messages) handler.handle(message);
    // What a message starts may start more once it has awaited: wait until nothing runs.
    while (running.length) {
      await Promise.allSettled(running.splice(0));
      await new Promise((settle) => setTimeout(settle));
    }
  }
  return { real, acts, profiles, hear };
}

async function linked(options: Parameters<typeof fakeConsole>[0] = {}) {
  const fake = fakeConsole({ ...options, storage: { [PROGRAM_KEY]: JSON.stringify(fiveBlocks) } });
  const program = useProgramStore();
  await program.refreshOperatorData();
  const stage = recordedStage();
  /** Runs one operator action: what it sent, and what the stage did on hearing it. */
  async function act(action: () => unknown) {
    fake.bridge.sent.length = 0;
    stage.acts.length = 0;
    stage.profiles.length = 0;
    await action();
    const sent = [...fake.bridge.sent];
    await stage.hear(sent);
    return { sent, acts: [...stage.acts] };
  }
  await act(() => {});
  await stage.hear([{ command: 'tarvelo:showLoaded', payload: program.buildShowLoadedPayload() }]);
  return { ...fake, program, stage, act };
}

let disposePlayer: (() => void) | null = null;
afterEach(() => {
  disposePlayer?.();
  disposePlayer = null;
});

describe('each operator action: its messages, and the stage acting once', () => {
  test('start, next, previous and repeat: the stage follows the step, once', async () => {
    const { program, act, stage } = await linked();
    expect(await act(() => program.dispatchCommand('start'))).toEqual({
      sent: [{ command: 'start' }, { command: 'tarvelo:stepChanged', payload: { index: 0, phase: 'active' } }],
      acts: [['stepTo', 0]],
    });
    expect(await act(() => program.next())).toEqual({
      sent: [{ command: 'next' }, { command: 'tarvelo:stepChanged', payload: { index: 1, phase: 'active' } }],
      acts: [['stepTo', 1]],
    });
    expect(await act(() => program.back())).toEqual({
      sent: [{ command: 'previous' }, { command: 'tarvelo:stepChanged', payload: { index: 0, phase: 'active' } }],
      acts: [['stepTo', 0]],
    });
    expect(await act(() => program.dispatchCommand('repeat'))).toEqual({
      sent: [{ command: 'repeat' }, { command: 'tarvelo:stepChanged', payload: { index: 0, phase: 'active' } }],
      acts: [['repeat']],
    });
    expect(stage.real.getCurrentIndex()).toBe(0);
  });

  test('a jump seeks once, although it sends the seek and the step', async () => {
    const { program, act, stage } = await linked();
    await act(() => program.dispatchCommand('start'));
    expect(await act(() => program.goToStep(3))).toEqual({
      sent: [
        { command: 'tarvelo:seek', payload: { index: 3 } },
        { command: 'tarvelo:stepChanged', payload: { index: 3, phase: 'active' } },
      ],
      acts: [['stepTo', 3]],
    });
    expect([stage.real.getCurrentIndex(), stage.real.getPhase()]).toEqual([3, 'active']);
  });

  test('after a stop, a jump to the block the stage stood on lights it once', async () => {
    const { program, act, stage } = await linked();
    await act(() => program.goToStep(2));
    expect(await act(() => program.dispatchCommand('stop'))).toEqual({ sent: [{ command: 'stop' }], acts: [['stop']] });
    expect((await act(() => program.goToStep(2))).acts).toEqual([['stepTo', 2]]);
    expect([stage.real.getPhase(), program.phase]).toEqual(['active', 'active']);
  });

  test('the black screen, and lighting the stage again, each once', async () => {
    const { program, act, stage } = await linked();
    await act(() => program.goToStep(1));
    expect(await act(() => program.dispatchCommand('blackScreen'))).toEqual({
      sent: [{ command: 'blackScreen' }],
      acts: [['dispatch', 'blackScreen', undefined]],
    });
    expect(stage.real.getOverlay()).toBe('black');
    expect(await act(() => program.resumeAfterBlack())).toEqual({
      sent: [
        { command: 'tarvelo:seek', payload: { index: 1 } },
        { command: 'tarvelo:stepChanged', payload: { index: 1, phase: 'active' } },
      ],
      acts: [['stepTo', 1]],
    });
    expect(stage.real.getOverlay()).toBe('none');
  });

  test('the emergency splash goes up once with its settings, and comes down once', async () => {
    const { program, act, stage } = await linked();
    await act(() => program.goToStep(4));
    const emergency = useEmergencyStore();
    const { sent, acts } = await act(() => emergency.toggleEmergency());
    expect(sent.map((m) => m.command)).toEqual(['emergencySplash']);
    expect(acts).toEqual([['dispatch', 'emergencySplash', sent[0]!.payload]]);
    expect(stage.real.getOverlay()).toBe('emergency');
    expect(await act(() => emergency.toggleEmergency())).toEqual({
      sent: [
        { command: 'tarvelo:seek', payload: { index: 4 } },
        { command: 'tarvelo:stepChanged', payload: { index: 4, phase: 'active' } },
      ],
      acts: [['stepTo', 4]],
    });
    expect([stage.real.getOverlay(), stage.real.getCurrentIndex()]).toEqual(['none', 4]);
  });

  test('the mixer sets the stage volume once', async () => {
    const { act } = await linked();
    const player = usePlayerStore();
    disposePlayer = () => player.disposeMusicEngine();
    expect(await act(() => player.mixer.setChannelVolume('program', 0.5))).toEqual({
      sent: [{ command: 'setStageVolume', payload: { volume: 0.5 } }],
      acts: [['dispatch', 'setStageVolume', { volume: 0.5 }]],
    });
  });

  test("a stage that asks is given the show, then the mixer's volume and the render mode, each taken once", async () => {
    const { act, stage, bridge, steps } = await linked();
    const player = usePlayerStore();
    disposePlayer = () => player.disposeMusicEngine();
    Object.assign(steps, musicSteps(player));
    useStageLinkStore().listenStageBridge();
    player.mixer.setChannelVolume('program', 0.4);
    useSettingsStore().setRenderMode('eco');
    const { sent, acts } = await act(() => bridge.deliver('tarvelo:syncRequest'));
    expect(sent.map((m) => m.command)).toEqual(['tarvelo:showLoaded', 'setStageVolume', 'tarvelo:renderProfile']);
    expect(acts).toEqual([['loadShowData'], ['dispatch', 'setStageVolume', { volume: 0.4 }]]);
    expect(stage.profiles).toEqual(['eco', 'eco']);
  });

  test('a game command reaches the game once; a render mode is applied once', async () => {
    const { act, stage } = await linked();
    expect(await act(() => sendGameCommand('addScore', { team: 'A', points: 5 }))).toEqual({
      sent: [{ command: 'game:addScore', payload: { team: 'A', points: 5 } }],
      acts: [['sendGameCommand', 'addScore', { team: 'A', points: 5 }]],
    });
    expect(await act(() => useSettingsStore().setRenderMode('eco'))).toEqual({
      sent: [{ command: 'tarvelo:renderProfile', payload: { mode: 'eco' } }],
      acts: [],
    });
    expect(stage.profiles).toEqual(['eco']);
  });

  test('a reconnect brings the program and the step once, and keeps a black screen black', async () => {
    const { program, act, stage, host } = await linked({ isDesktop: true });
    host.open = true;
    await act(() => program.goToStep(2));
    await act(() => program.dispatchCommand('blackScreen'));
    const { sent, acts } = await act(() => useStageLinkStore().reconnectStage());
    expect(sent.map((m) => m.command)).toEqual(['tarvelo:showLoaded', 'tarvelo:stepChanged']);
    expect(acts).toEqual([['loadShowData'], ['blackScreen']]);
    expect([stage.real.getOverlay(), stage.real.getCurrentIndex()]).toEqual(['black', 2]);

    await act(() => program.resumeAfterBlack());
    expect((await act(() => useStageLinkStore().reconnectStage())).acts).toEqual([['loadShowData'], ['seekTo', 2]]);
    expect([stage.real.getOverlay(), stage.real.getPhase()]).toEqual(['none', 'active']);
  });

  test('a program change reaches the stage as its stored text, with every other setting of the sync', async () => {
    const { program, act, stage, storage } = await linked();
    await act(() => program.dispatchCommand('start'));
    const { sent } = await act(() =>
      program.changeProgram((copy) => {
        copy.title = 'Пять «с кавычками» \\ и "ещё"';
        copy.blocks[1] = splash('new');
      }),
    );
    expect(sent).toEqual([{ command: 'tarvelo:showLoaded', payload: program.buildShowLoadedPayload() }]);
    expect(stage.real.getShow()).toEqual(JSON.parse(storage.items.get(PROGRAM_KEY)!));
    expect(stage.real.getShow()?.blocks[1]?.id).toBe('new');
  });

  test('a step that follows something else is acted on, even to the step a sync brought', async () => {
    const { stage } = await linked();
    const sync = {
      command: 'tarvelo:showLoaded',
      payload: { showId: 'show-5', title: 'Пять', show: fiveBlocks, index: 1, phase: 'active', mediaPaths: {} },
    };
    stage.acts.length = 0;
    await stage.hear([sync]);
    await stage.hear([{ command: 'stop' }]);
    await stage.hear([{ command: 'tarvelo:stepChanged', payload: { index: 1, phase: 'active' } }]);
    expect(stage.acts).toEqual([['loadShowData'], ['seekTo', 1], ['stop'], ['stepTo', 1]]);
    expect(stage.real.getPhase()).toBe('active');
  });
});
