import { describe, expect, it, vi } from 'vitest';
import { resolveRenderProfile } from '../core/render/render-profile';
import { memoryRepositories } from '../core/repos/testing/memory-ports';
import type { Show } from '../core/show/model';
import { ShowRuntime } from '../core/show/runtime';
import { createStageMessageHandler, type StageRuntime } from './stage-messages';
import { initialStageState } from './stage-state';

const show: Show = {
  id: 'show-1',
  title: 'Вечер',
  version: 1,
  blocks: [0, 1, 2, 3].map((i) => ({ type: 'pause', id: `b${i}`, label: `П${i}` })),
};

function setup({ currentIndex = -1 } = {}) {
  const calls: Array<[string, ...unknown[]]> = [];
  const record =
    (name: string) =>
    (...args: unknown[]) => {
      calls.push([name, ...args]);
      return Promise.resolve();
    };
  const runtime: StageRuntime = {
    loadShowData: vi.fn(record('loadShowData')),
    loadShow: vi.fn(async (id: string) => {
      calls.push(['loadShow', id]);
      if (id !== 'show-demo') throw new Error(`Шоу не найдено: ${id}`);
    }),
    seekTo: vi.fn(record('seekTo')),
    stepTo: vi.fn(record('stepTo')),
    setCurrentIndex: vi.fn((index: number) => void calls.push(['setCurrentIndex', index])),
    repeat: vi.fn(record('repeat')),
    stop: vi.fn(record('stop')),
    dispatch: vi.fn(record('dispatch')),
    sendGameCommand: vi.fn((...args: unknown[]) => void calls.push(['sendGameCommand', ...args])),
    emergencySplash: vi.fn(record('emergencySplash')),
    blackScreen: vi.fn(record('blackScreen')),
    getShow: () => null,
    getCurrentBlock: () => null,
    getOverlay: () => 'none',
    getPhase: () => 'active',
    getCurrentIndex: () => currentIndex,
  };
  const state = initialStageState('https://svc.example/api/v1', resolveRenderProfile('quality'));
  const frames: unknown[] = [];
  const modes: string[] = [];
  const handler = createStageMessageHandler({
    runtime,
    state,
    applyVisualizerFrame: (p) => frames.push(p),
    applyRenderProfile: (m) => modes.push(m),
    beat: () => void calls.push(['beat']),
  });
  return { handler, state, calls, frames, modes };
}

describe('bridge messages on the stage', () => {
  it.each<[string, unknown, Array<[string, ...unknown[]]>]>([
    ['emergencySplash', { title: 'X' }, [['dispatch', 'emergencySplash', { title: 'X' }]]],
    ['blackScreen', undefined, [['dispatch', 'blackScreen', undefined]]],
    ['toggleStageMute', undefined, [['dispatch', 'toggleStageMute', undefined]]],
    ['setStageVolume', { volume: 0.3 }, [['dispatch', 'setStageVolume', { volume: 0.3 }]]],
    ['setStageVolume', { volume: 'loud' }, [['dispatch', 'setStageVolume', { volume: 'loud' }]]],
    ['stop', undefined, [['stop']]],
    ['game:addScore', { team: 'A', points: 5 }, [['sendGameCommand', 'addScore', { team: 'A', points: 5 }]]],
    ['game:pause', undefined, [['sendGameCommand', 'pause', undefined]]],
    ['start', undefined, []],
    ['next', undefined, []],
    ['previous', undefined, []],
    ['repeat', undefined, []],
    ['tarvelo:syncRequest', undefined, [['beat']]],
    ['tarvelo:stageHeartbeat', { phase: 'idle' }, []],
    ['tarvelo:mediaError', { code: 4 }, []],
    ['tarvelo:stepChanged', { index: -1 }, []],
    ['tarvelo:seek', { index: '2' }, []],
    ['something', {}, []],
  ])('%s %j', (command, payload, expected) => {
    const { handler, calls } = setup();
    handler.handle({ command, payload });
    expect(calls).toEqual(expected);
  });

  it('takes a valid render-profile mode and ignores any other', () => {
    const { handler, modes } = setup();
    handler.handle({ command: 'tarvelo:renderProfile', payload: { mode: 'balanced' } });
    handler.handle({ command: 'tarvelo:renderProfile', payload: { mode: 'eco' } });
    expect(modes).toEqual(['eco']);
  });

  it('hands visualizer frames on as they came', () => {
    const { handler, frames } = setup();
    handler.handle({ command: 'tarvelo:visualizerFrame', payload: { bins: [1] } });
    expect(frames).toEqual([{ bins: [1] }]);
  });

  it('with a show, a step seeks and "repeat" reloads; without one the step waits', async () => {
    const { handler, calls, state } = setup();
    handler.handle({ command: 'tarvelo:stepChanged', payload: { index: 2, phase: 'active' } });
    expect(state.pendingIndex).toBe(2);
    await handler.sync({ show, showId: 'show-1', index: -1, phase: 'idle', mediaPaths: {} });
    handler.handle({ command: 'tarvelo:seek', payload: { index: 3 } });
    handler.handle({ command: 'repeat' });
    expect(calls).toEqual([['loadShowData', show], ['seekTo', 2], ['stepTo', 3], ['repeat']]);
    expect(state.pendingIndex).toBeNull();
  });
});

describe('show sync', () => {
  it('a sync without a program changes only the settings it carries', async () => {
    const { handler, calls, state } = setup();
    await handler.sync({ showId: null, title: null, show: null, index: -1, phase: 'idle', mediaPaths: {} });
    expect(calls).toEqual([]);
    expect(state.showLoaded).toBe(false);
    expect(state.showTick).toBe(0);
    expect(state.apiBase).toBe('https://svc.example/api/v1');
  });

  it('takes the settings field by field', async () => {
    const { handler, state, modes } = setup();
    await handler.sync({
      show: null,
      showId: 'show-x',
      apiBase: 'https://other.example/api/v1',
      renderProfile: 'eco',
      emergencySplash: { title: 'Перерыв', kind: 'video' },
      mediaPaths: { m1: '/data/media/a.mp4' },
    });
    expect(state.showLoaded).toBe(true);
    expect(state.apiBase).toBe('https://other.example/api/v1');
    expect(modes).toEqual(['eco']);
    expect(state.emergencySplash).toEqual({
      mediaId: '',
      kind: 'video',
      loop: true,
      title: 'Перерыв',
      subtitle: 'Скоро продолжим',
    });
    expect(state.mediaPaths).toEqual({ m1: '/data/media/a.mp4' });
    expect(state.showTick).toBe(0);
    await handler.sync({
      showId: 'show-x',
      apiBase: '',
      renderProfile: 'fast',
      emergencySplash: 'x',
      mediaPaths: null,
    });
    expect(state.apiBase).toBe('https://other.example/api/v1');
    expect(modes).toEqual(['eco']);
    expect(state.emergencySplash.title).toBe('Перерыв');
    expect(state.mediaPaths).toEqual({ m1: '/data/media/a.mp4' });
  });

  it.each<[string, Record<string, unknown>, number | null, Array<[string, ...unknown[]]>]>([
    ['a program with index -1 shows no block', { show, index: -1 }, null, [['loadShowData', show]]],
    [
      'a program at index 1',
      { show, index: 1 },
      null,
      [
        ['loadShowData', show],
        ['seekTo', 1],
      ],
    ],
    [
      'a kept step is used without an index',
      { show },
      2,
      [
        ['loadShowData', show],
        ['seekTo', 2],
      ],
    ],
    [
      "the sync's own index wins over a kept one",
      { show, index: 0 },
      2,
      [
        ['loadShowData', show],
        ['seekTo', 0],
      ],
    ],
    [
      'the demo show by id',
      { show: null, showId: 'show-demo', index: 0 },
      null,
      [
        ['loadShow', 'show-demo'],
        ['seekTo', 0],
      ],
    ],
    [
      'a show without blocks falls back to its id',
      { show: { id: 'x' }, showId: 'show-demo' },
      null,
      [['loadShow', 'show-demo']],
    ],
    [
      'a fresh page under black takes the step without showing it and blanks the picture',
      { show, index: 3, overlay: 'black' },
      null,
      [['loadShowData', show], ['setCurrentIndex', 3], ['blackScreen']],
    ],
    [
      'a fresh page under black takes a kept step without showing it',
      { show, overlay: 'black' },
      2,
      [['loadShowData', show], ['setCurrentIndex', 2], ['blackScreen']],
    ],
    [
      "a fresh page under the splash takes the step without showing it and puts the splash up with the page's settings",
      { show, index: 3, overlay: 'emergency', emergencySplash: { title: 'Стоп' } },
      null,
      [
        ['loadShowData', show],
        ['setCurrentIndex', 3],
        ['emergencySplash', { mediaId: '', kind: '', loop: true, title: 'Стоп', subtitle: 'Скоро продолжим' }],
      ],
    ],
  ])('%s', async (_, payload, pending, expected) => {
    const { handler, calls, state } = setup();
    state.pendingIndex = pending;
    await handler.sync(payload);
    expect(calls).toEqual(expected);
    expect(state.showTick).toBe(1);
    expect(state.pendingIndex).toBeNull();
  });

  it('a page with a step of its own keeps it under a cover', async () => {
    for (const overlay of ['black', 'emergency']) {
      const { handler, calls } = setup({ currentIndex: 1 });
      await handler.sync({ show, index: 3, overlay });
      expect(calls.map(([name]) => name)).toEqual([
        'loadShowData',
        overlay === 'black' ? 'blackScreen' : 'emergencySplash',
      ]);
    }
  });

  it('an unknown show id ends the sync quietly, keeping a waiting step', async () => {
    const { handler, calls, state } = setup();
    state.pendingIndex = 1;
    await expect(handler.sync({ showId: 'show-gone', index: 0 })).resolves.toBeUndefined();
    expect(calls).toEqual([['loadShow', 'show-gone']]);
    expect(state.showTick).toBe(0);
    expect(state.pendingIndex).toBe(1);
    expect(state.showLoaded).toBe(true);
  });

  it('a missing payload counts as an empty record', async () => {
    const { handler, state } = setup();
    handler.handle({ command: 'tarvelo:showLoaded' });
    await Promise.resolve();
    expect(state.showLoaded).toBe(false);
  });
});

describe('show sync over the real runtime', () => {
  function live() {
    const runtime = new ShowRuntime(memoryRepositories());
    const loads: string[] = [];
    const disposals: number[] = [];
    runtime.setRenderHandle({
      load: async (block, tag) => {
        loads.push(block.id);
        runtime.onStepReady(tag);
      },
      dispose: () => void disposals.push(1),
    });
    const events: string[] = [];
    runtime.on((e) => void (e.kind === 'stateChanged' && events.push(e.state)));
    const state = initialStageState('', resolveRenderProfile('quality'));
    const handler = createStageMessageHandler({
      runtime,
      state,
      applyVisualizerFrame: () => {},
      applyRenderProfile: () => {},
      beat: () => {},
    });
    const settle = () => new Promise((r) => setTimeout(r, 0));
    return { runtime, handler, loads, disposals, events, settle, state };
  }
  const program = (ids: string[]): Show => ({
    id: 's',
    title: 'S',
    version: 1,
    blocks: ids.map((id) => ({ type: 'pause', id, label: id })),
  });
  const emergency = { mediaId: 'v1', kind: 'video', loop: true, title: 'Пауза', subtitle: '' };

  it('the same emergency settings again keep the splash that is up; other settings replace it', async () => {
    const { handler, events, settle } = live();
    await handler.sync({ show: program(['a']), index: 0, emergencySplash: emergency });
    handler.handle({ command: 'emergencySplash', payload: emergency });
    await settle();
    await handler.sync({ show: program(['a']), index: 0, emergencySplash: { ...emergency }, overlay: 'emergency' });
    await handler.sync({
      show: program(['a', 'b']),
      index: 0,
      emergencySplash: { ...emergency },
      overlay: 'emergency',
    });
    expect(events.filter((e) => e === 'emergency_splash')).toHaveLength(1);
    await handler.sync({
      show: program(['a']),
      index: 0,
      emergencySplash: { ...emergency, title: 'Другое' },
      overlay: 'emergency',
    });
    expect(events.filter((e) => e === 'emergency_splash')).toHaveLength(2);
  });

  it('after the black screen a sync with the same settings raises the emergency splash again', async () => {
    const { handler, events, settle } = live();
    await handler.sync({ show: program(['a']), index: 0, emergencySplash: emergency, overlay: 'emergency' });
    handler.handle({ command: 'blackScreen' });
    await settle();
    await handler.sync({ show: program(['a']), index: 0, emergencySplash: emergency, overlay: 'emergency' });
    expect(events.filter((e) => e === 'emergency_splash')).toHaveLength(2);
  });

  it('a program emptied under the stage takes its block off; one that keeps it leaves it on', async () => {
    const { runtime, handler, disposals, settle } = live();
    await handler.sync({ show: program(['a', 'b']), index: 1 });
    await settle();
    await handler.sync({ show: program(['x', 'b']), index: -1 });
    expect(disposals).toHaveLength(0);
    await handler.sync({ show: program([]), index: -1 });
    await settle();
    expect(disposals).toHaveLength(1);
    expect(runtime.getPhase()).toBe('stopped');
  });

  it('after a stop, a step to the same block lights the stage again; a sync does not', async () => {
    const { handler, loads, settle, runtime } = live();
    await handler.sync({ show: program(['a', 'b']), index: 0 });
    await settle();
    handler.handle({ command: 'stop' });
    await settle();
    await handler.sync({ show: program(['a', 'b', 'c']), index: 0, phase: 'stopped' });
    await settle();
    expect([loads, runtime.getPhase()]).toEqual([['a'], 'stopped']);
    handler.handle({ command: 'start' });
    handler.handle({ command: 'tarvelo:stepChanged', payload: { index: 0, phase: 'loading' } });
    await settle();
    expect([loads, runtime.getPhase()]).toEqual([['a', 'a'], 'active']);
  });

  it('after a stop, a step to the same block at another step lights the stage there', async () => {
    const { handler, loads, settle, runtime } = live();
    await handler.sync({ show: program(['a', 'b', 'a']), index: 0 });
    await settle();
    handler.handle({ command: 'stop' });
    await settle();
    handler.handle({ command: 'tarvelo:stepChanged', payload: { index: 2, phase: 'loading' } });
    await settle();
    expect([loads, runtime.getPhase(), runtime.getCurrentIndex()]).toEqual([['a', 'a'], 'active', 2]);
    handler.handle({ command: 'tarvelo:stepChanged', payload: { index: 0, phase: 'loading' } });
    await settle();
    expect([loads, runtime.getCurrentIndex()]).toEqual([['a', 'a'], 0]);
  });

  it('a block list with entries that are no blocks is taken without failing the sync', async () => {
    const { handler, loads, settle, state } = live();
    await handler.sync({ show: program(['a']), index: 0 });
    await settle();
    const odd = { id: 's', title: 'S', version: 1, blocks: [null, 7, 'x', { type: 'pause', id: 'b', label: 'b' }] };
    await handler.sync({ show: odd, index: -1 });
    expect(state.showTick).toBe(2);
    await handler.sync({ show: odd, index: 3 });
    await handler.sync({ show: odd, index: 0 });
    await settle();
    expect(loads).toEqual(['a', 'b']);
  });
});
