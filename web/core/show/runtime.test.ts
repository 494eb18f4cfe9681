import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { memoryRepositories } from '../repos/testing/memory-ports';
import type { Block, Show } from './model';
import { ShowRuntime, type ShowRuntimeOptions } from './runtime';
import type { LoadTag, RenderHandle, RuntimeEvent } from './runtime-types';

interface PendingLoad {
  block: Block;
  tag: LoadTag;
  resolve: () => void;
  reject: (error: Error) => void;
}

/** A render handle whose loads settle only when the test says so. */
function manualHandle() {
  const loads: PendingLoad[] = [];
  const shown: number[] = [];
  const commands: [string, unknown][] = [];
  let disposed = 0;
  let showFails = false;
  const handle: RenderHandle = {
    load: (block, tag) =>
      new Promise<void>((resolve, reject) => {
        loads.push({ block, tag, resolve, reject });
      }),
    show: async ({ fadeMs }) => {
      if (showFails) throw new Error('show broke');
      shown.push(fadeMs);
    },
    dispose: () => {
      disposed += 1;
    },
    sendCommand: (name, payload) => {
      commands.push([name, payload]);
    },
  };
  return {
    handle,
    loads,
    shown,
    commands,
    get disposed() {
      return disposed;
    },
    failShows() {
      showFails = true;
    },
    last: () => loads[loads.length - 1]!,
  };
}

const splash = (id: string, title = id): Block => ({ type: 'splash', id, title, color: '#000' });

function showOf(blocks: Block[], defaults: Show['defaults'] = { transitionDurationMs: 400 }): Show {
  return { id: 'show-t', title: 'T', version: 1, defaults, blocks };
}

function setup(options: ShowRuntimeOptions & { blocks?: Block[] } = {}) {
  const repos = memoryRepositories();
  const events: RuntimeEvent[] = [];
  const runtime = new ShowRuntime(repos, { loadTimeoutMs: 1000, onEvent: (e) => events.push(e), ...options });
  runtime.loadShowData(showOf(options.blocks ?? [splash('a'), splash('b'), splash('c'), splash('d'), splash('e')]));
  const render = manualHandle();
  if (!options.headless) runtime.setRenderHandle(render.handle);
  return { runtime, events, render, repos };
}

const flush = () => vi.advanceTimersByTimeAsync(0);
const states = (events: RuntimeEvent[]) =>
  events.map((e) => (e.kind === 'error' ? `error:${e.code}` : e.kind === 'stateChanged' ? e.state : e.kind));

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('a load through the render handle', () => {
  test('goes loading, becomes active on its ready and is shown with the show fade', async () => {
    const { runtime, render } = setup();
    void runtime.start();
    await flush();
    expect(runtime.getPhase()).toBe('loading');
    render.last().resolve();
    runtime.onStepReady(render.last().tag);
    await flush();
    expect(runtime.getPhase()).toBe('active');
    expect(render.shown).toEqual([400]);
  });

  test('fades 200 ms when the show has no defaults', async () => {
    const { runtime, render } = setup();
    runtime.loadShowData({ ...showOf([splash('a')]), defaults: undefined });
    void runtime.start();
    await flush();
    render.last().resolve();
    await flush();
    expect(render.shown).toEqual([200]);
  });

  test.each([
    ['the load', (r: ReturnType<typeof manualHandle>) => r.last().reject(new Error('нет файла')), 'нет файла'],
    [
      'the show',
      (r: ReturnType<typeof manualHandle>) => {
        r.failShows();
        r.last().resolve();
      },
      'show broke',
    ],
  ])('a failure of %s ends in fallback with its own message', async (_what, fail, message) => {
    const { runtime, render, events } = setup();
    void runtime.start();
    await flush();
    fail(render);
    await flush();
    expect(runtime.getPhase()).toBe('fallback');
    expect(events).toEqual([{ kind: 'error', code: 'load_failed', message, canSkip: true }]);
    await vi.advanceTimersByTimeAsync(2000);
    expect(states(events)).toEqual(['error:load_failed']);
  });

  test('times out in fallback with the block label; its late ready and load change nothing', async () => {
    const { runtime, render, events } = setup({ blocks: [{ type: 'pause', id: 'p', label: 'Антракт' }] });
    void runtime.start();
    await flush();
    const first = render.last();
    await vi.advanceTimersByTimeAsync(1000);
    expect(runtime.getPhase()).toBe('fallback');
    expect(events).toEqual([
      {
        kind: 'error',
        code: 'load_timeout',
        message: 'Блок «Антракт» не загрузился за отведённое время',
        canSkip: true,
      },
    ]);
    first.resolve();
    runtime.onStepReady(first.tag);
    await flush();
    expect(runtime.getPhase()).toBe('fallback');
    expect(render.shown).toEqual([]);
  });

  test('a late ready of a timed-out load leaves the next load its own timer', async () => {
    const { runtime, render, events } = setup();
    void runtime.start();
    await flush();
    const stale = render.last();
    await vi.advanceTimersByTimeAsync(1000);
    void runtime.next();
    await flush();
    expect(runtime.getPhase()).toBe('loading');
    runtime.onStepReady(stale.tag);
    expect(runtime.getPhase()).toBe('loading');
    await vi.advanceTimersByTimeAsync(1000);
    expect(states(events)).toEqual(['error:load_timeout', 'error:load_timeout']);
  });

  test('a ready that never comes times out even though the block was shown', async () => {
    const { runtime, render, events } = setup();
    void runtime.start();
    await flush();
    render.last().resolve();
    await flush();
    expect(render.shown).toEqual([400]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(runtime.getPhase()).toBe('fallback');
    expect(states(events)).toEqual(['error:load_timeout']);
  });

  test("the current block's game still counts: an error, then a ready again", async () => {
    const { runtime, render, events } = setup();
    void runtime.start();
    await flush();
    const load = render.last();
    load.resolve();
    runtime.onStepReady(load.tag);
    await flush();
    runtime.onStepError('game_crash', 'Игра упала', false, load.tag);
    expect(runtime.getPhase()).toBe('fallback');
    expect(events).toEqual([{ kind: 'error', code: 'game_crash', message: 'Игра упала', canSkip: false }]);
    runtime.onStepReady(load.tag);
    expect(runtime.getPhase()).toBe('active');
  });

  test('three next during one load advance by three and cause exactly one further load', async () => {
    const { runtime, render } = setup();
    void runtime.start();
    await flush();
    await Promise.all([runtime.next(), runtime.next(), runtime.next()]);
    expect(runtime.getCurrentIndex()).toBe(3);
    expect(render.loads).toHaveLength(1);
    render.loads[0]!.resolve();
    await flush();
    expect(render.loads.map((l) => l.block.id)).toEqual(['a', 'd']);
    render.last().resolve();
    runtime.onStepReady(render.last().tag);
    await flush();
    expect(render.loads).toHaveLength(2);
    expect(runtime.getPhase()).toBe('active');
  });
});

describe('stop and the overlays overtake a running load', () => {
  test.each([
    ['stop', (r: ShowRuntime) => r.stop(), 'stopped', 'none', ['overlay_cleared']],
    ['blackScreen', (r: ShowRuntime) => r.blackScreen(), 'black', 'black', ['black_screen']],
    [
      'emergencySplash',
      (r: ShowRuntime) => r.emergencySplash({ title: 'x' }),
      'active',
      'emergency',
      ['emergency_splash'],
    ],
  ] as const)('%s: the late ready, the load and the timer change nothing', async (_name, act, phase, overlay, sent) => {
    const { runtime, render, events } = setup();
    void runtime.start();
    await flush();
    const load = render.last();
    void runtime.next();
    await act(runtime);
    expect(render.disposed).toBe(1);
    expect([runtime.getPhase(), runtime.getOverlay()]).toEqual([phase, overlay]);
    load.resolve();
    runtime.onStepReady(load.tag);
    await vi.advanceTimersByTimeAsync(5000);
    expect([runtime.getPhase(), runtime.getOverlay()]).toEqual([phase, overlay]);
    expect(render.shown).toEqual([]);
    expect(render.loads).toHaveLength(1);
    expect(states(events)).toEqual(sent);
  });

  test('the emergency splash reports its settings, or an empty record', async () => {
    const { runtime, events } = setup();
    await runtime.emergencySplash({ title: 'Пауза' });
    await runtime.emergencySplash();
    expect(events).toEqual([
      { kind: 'stateChanged', state: 'emergency_splash', payload: { title: 'Пауза' } },
      { kind: 'stateChanged', state: 'emergency_splash', payload: {} },
    ]);
  });

  test('a stop during a hung load frees the runtime for the next step', async () => {
    const { runtime, render } = setup();
    void runtime.start();
    await flush();
    await runtime.stop();
    void runtime.next();
    await flush();
    expect(render.loads.map((l) => l.block.id)).toEqual(['a', 'b']);
    expect(runtime.getPhase()).toBe('loading');
  });

  test('seekTo the current block under an overlay reloads it and clears the overlay first', async () => {
    const { runtime, render, events } = setup();
    void runtime.start();
    await flush();
    render.last().resolve();
    runtime.onStepReady(render.last().tag);
    await flush();
    await runtime.blackScreen();
    void runtime.seekTo(0);
    await flush();
    expect(runtime.getOverlay()).toBe('none');
    expect(states(events)).toEqual(['black_screen', 'overlay_cleared']);
    expect(render.loads.map((l) => l.block.id)).toEqual(['a', 'a']);
  });
});

describe('seekTo follows the block, not its place', () => {
  /** Shows block `at` of [a, b, c, d, e] and settles its load. */
  async function showing(at: number) {
    const s = setup();
    void s.runtime.seekTo(at);
    await flush();
    s.render.last().resolve();
    s.runtime.onStepReady(s.render.last().tag);
    await flush();
    return s;
  }

  test.each<[string, Block[], number, string[], number]>([
    ['the current block removed: the next one at its index is loaded', [splash('a'), splash('c')], 1, ['b', 'c'], 1],
    ['a new program at the same index: its own block is loaded', [splash('x'), splash('y')], 1, ['b', 'y'], 1],
    [
      'the same id with another type is another block',
      [splash('a'), { type: 'pause', id: 'b', label: 'П' }],
      1,
      ['b', 'b'],
      1,
    ],
    [
      'the current block moved to the front: only the index follows',
      [splash('b'), splash('a'), splash('c')],
      0,
      ['b'],
      0,
    ],
    ['a block inserted before it: only the index follows', [splash('n'), splash('a'), splash('b')], 2, ['b'], 2],
    ['the same program again: nothing is reloaded', [splash('a'), splash('b'), splash('c')], 1, ['b'], 1],
  ])('%s', async (_name, blocks, index, loaded, expectedIndex) => {
    const { runtime, render } = await showing(1);
    runtime.loadShowData(showOf(blocks));
    void runtime.seekTo(index);
    await flush();
    expect(render.loads.map((l) => l.block.id)).toEqual(loaded);
    expect(runtime.getCurrentIndex()).toBe(expectedIndex);
  });

  test('blocks without ids are told apart by their place alone', async () => {
    const { runtime, render } = setup({
      blocks: [{ type: 'pause', label: 'A' } as Block, { type: 'pause', label: 'B' } as Block],
    });
    const labels = () => render.loads.map((l) => (l.block as { label: string }).label);
    void runtime.seekTo(0);
    await flush();
    render.last().resolve();
    await flush();
    await runtime.seekTo(0);
    expect(labels()).toEqual(['A']);
    void runtime.seekTo(1);
    await flush();
    expect(labels()).toEqual(['A', 'B']);
  });

  test('a step asked for during a load is compared with that step, not with the block still loading', async () => {
    const { runtime, render } = await showing(0);
    void runtime.seekTo(1);
    await flush();
    void runtime.seekTo(2);
    void runtime.seekTo(0);
    await flush();
    render.last().resolve();
    await flush();
    expect(render.loads.map((l) => l.block.id)).toEqual(['a', 'b', 'a']);
    expect(runtime.getCurrentIndex()).toBe(0);
  });

  test('the same block at another index under an overlay is loaded again, which clears the overlay', async () => {
    const { runtime, render } = await showing(1);
    await runtime.blackScreen();
    runtime.loadShowData(showOf([splash('b'), splash('a')]));
    void runtime.seekTo(0);
    await flush();
    expect(render.loads.map((l) => l.block.id)).toEqual(['b', 'b']);
    expect(runtime.getOverlay()).toBe('none');
  });
});

describe('a step taken under a cover', () => {
  test.each([-1, 5, 1.5, Number.NaN])('the index %s is not a step of the program and is ignored', (index) => {
    const { runtime } = setup();
    runtime.setCurrentIndex(index);
    expect(runtime.getCurrentIndex()).toBe(-1);
  });

  test.each<[string, (runtime: ShowRuntime) => Promise<void>]>([
    ['a jump to it', (runtime) => runtime.seekTo(3)],
    ['a repeat', (runtime) => runtime.repeat()],
  ])('loads nothing and keeps the cover; %s lifts the cover onto its block', async (_name, lift) => {
    const { runtime, render, events } = setup();
    await runtime.blackScreen();
    runtime.setCurrentIndex(3);
    await flush();
    expect([runtime.getCurrentIndex(), runtime.getOverlay(), runtime.getPhase()]).toEqual([3, 'black', 'black']);
    expect(render.loads).toEqual([]);
    void lift(runtime);
    await flush();
    expect(render.loads.map((l) => l.block.id)).toEqual(['d']);
    expect(states(events)).toEqual(['black_screen', 'overlay_cleared']);
  });
});

describe('without a render handle', () => {
  test('a headless runtime goes straight to active, clearing an overlay first', async () => {
    const { runtime, events } = setup({ headless: true });
    await runtime.blackScreen();
    await runtime.start();
    expect(runtime.getPhase()).toBe('active');
    await runtime.next();
    await vi.advanceTimersByTimeAsync(5000);
    expect(runtime.getPhase()).toBe('active');
    expect(states(events)).toEqual(['black_screen', 'overlay_cleared']);
  });

  test('a rendering runtime without a handle falls back with no_render', async () => {
    const repos = memoryRepositories();
    const events: RuntimeEvent[] = [];
    const runtime = new ShowRuntime(repos, { onEvent: (e) => events.push(e) });
    await runtime.loadShow('show-demo');
    await runtime.next();
    expect(runtime.getPhase()).toBe('fallback');
    expect(events).toEqual([
      { kind: 'error', code: 'no_render', message: 'Сценический экран не подключён', canSkip: true },
    ]);
  });
});

describe('step commands that change nothing', () => {
  test.each([
    ['next on the last block', 4, (r: ShowRuntime) => r.next()],
    ['previous on the first block', 0, (r: ShowRuntime) => r.previous()],
    ['seekTo the current block without an overlay', 2, (r: ShowRuntime) => r.seekTo(2)],
    ['seekTo outside the blocks', 2, (r: ShowRuntime) => r.seekTo(9)],
  ])('%s', async (_name, index, act) => {
    const { runtime, events } = setup({ headless: true });
    await runtime.seekTo(index);
    events.length = 0;
    await act(runtime);
    expect(runtime.getCurrentIndex()).toBe(index);
    expect(events).toEqual([]);
  });

  test('start on an empty show sets index 0 and loads nothing', async () => {
    const { runtime, render } = setup({ blocks: [] });
    await runtime.start();
    expect([runtime.getCurrentIndex(), runtime.getPhase(), render.loads.length]).toEqual([0, 'idle', 0]);
  });
});

describe('start, loadShow and their failures', () => {
  test('start without a show and loadShow of a missing id fail with their texts', async () => {
    const repos = memoryRepositories();
    const runtime = new ShowRuntime(repos);
    await expect(runtime.start()).rejects.toThrow('Шоу не загружено');
    await expect(runtime.loadShow('show-x')).rejects.toThrow('Шоу не найдено: show-x');
    expect([runtime.getShow(), runtime.getPhase(), runtime.getCurrentIndex()]).toEqual([null, 'idle', -1]);
  });

  test('start with preflight errors falls back, reports and throws the joined errors', async () => {
    const { runtime, events } = setup({
      blocks: [
        { type: 'video', id: 'v', title: 'V', mediaId: 'nope' },
        { type: 'music', id: 'm', title: 'M', mediaId: 'vid-intro' },
      ],
    });
    const message =
      'Блок «V»: видео не найдено в медиатеке (nope); Блок «M»: «Вступительное видео (демо)» не является аудиофайлом';
    await expect(runtime.start()).rejects.toThrow(message);
    expect(runtime.getPhase()).toBe('fallback');
    expect(events).toEqual([{ kind: 'error', code: 'preflight', message, canSkip: false }]);
  });

  test('loadShowData keeps its own copy, extra fields included', () => {
    const { runtime } = setup();
    const show = showOf([{ ...splash('a'), note: 'kept' } as unknown as Block]);
    const kept = runtime.loadShowData(show);
    show.blocks.length = 0;
    expect(runtime.getShow()).toBe(kept);
    expect(kept.blocks[0]).toMatchObject({ note: 'kept' });
  });

  test("a program handed over as owned is kept as it is, and the runtime's edits leave it untouched", async () => {
    const { runtime } = setup();
    const show = showOf([splash('a'), splash('b'), splash('c')]);
    expect(runtime.loadShowData(show, { owned: true })).toBe(show);
    await runtime.moveStep(0, 2);
    await runtime.removeStep(0);
    expect(show.blocks.map((b) => b.id)).toEqual(['a', 'b', 'c']);
    expect(runtime.getShow()?.blocks.map((b) => b.id)).toEqual(['c', 'a']);
  });
});

describe('program edits in place', () => {
  test.each([
    // from, to, current before, current after
    [1, 3, 1, 3],
    [1, 3, 2, 1],
    [1, 3, 3, 2],
    [1, 3, 4, 4],
    [3, 1, 1, 2],
    [3, 1, 2, 3],
    [3, 1, 0, 0],
  ])('moveStep(%i, %i) moves current %i to %i and saves', async (from, to, before, after) => {
    const { runtime, repos } = setup({ headless: true });
    await runtime.seekTo(before);
    await runtime.moveStep(from, to);
    expect(runtime.getCurrentIndex()).toBe(after);
    const saved = await repos.shows.getShow('show-t');
    expect(saved?.blocks.map((b) => b.id)).toEqual(runtime.getShow()?.blocks.map((b) => b.id));
  });

  test.each([
    // blocks, current, removed, current after, ids loaded after
    [['a', 'b', 'c'], 1, 1, 1, ['c']],
    [['a', 'b', 'c'], 2, 2, 1, ['b']],
    [['a', 'b', 'c'], 2, 0, 1, []],
    [['a', 'b', 'c'], 0, 2, 0, []],
    [['a'], 0, 0, -1, []],
  ])('removeStep in %j at current %i, removing %i', async (ids, current, removed, after, loaded) => {
    const { runtime, render } = setup({ blocks: ids.map((id) => splash(id)) });
    runtime.setRenderHandle(null);
    await runtime.seekTo(current);
    const phase = runtime.getPhase();
    runtime.setRenderHandle(render.handle);
    void runtime.removeStep(removed);
    await flush();
    expect(runtime.getCurrentIndex()).toBe(after);
    expect(render.loads.map((l) => l.block.id)).toEqual(loaded);
    if (after === -1) expect(runtime.getPhase()).toBe(phase);
  });
});

describe('stage sound and commands', () => {
  test.each([
    [{ volume: 0.35 }, 0.35, 'stage_volume_0.35'],
    [undefined, 1, 'stage_volume_1'],
    [{}, 1, 'stage_volume_1'],
    [{ volume: 1.7 }, 1, 'stage_volume_1'],
    [{ volume: -0.2 }, 0, 'stage_volume_0'],
  ])('dispatch setStageVolume %j sets %d', async (payload, volume, state) => {
    const { runtime, render, events } = setup();
    await runtime.dispatch('setStageVolume', payload);
    expect(render.commands).toEqual([['setStageVolume', { volume }]]);
    expect(events).toEqual([{ kind: 'stateChanged', state }]);
  });

  test('a volume that is no number and an unknown command do nothing', async () => {
    const { runtime, render, events } = setup();
    await runtime.dispatch('setStageVolume', { volume: 'loud' });
    await runtime.dispatch('explode');
    expect([render.commands, events]).toEqual([[], []]);
  });

  test('toggleStageMute only reports; game commands go to the handle', async () => {
    const { runtime, render, events } = setup();
    await runtime.dispatch('toggleStageMute');
    runtime.sendGameCommand('addScore', { team: 1 });
    expect(events).toEqual([{ kind: 'stateChanged', state: 'stage_mute_toggled' }]);
    expect(render.commands).toEqual([['addScore', { team: 1 }]]);
  });
});

describe('listeners', () => {
  test('each listener hears every event until it unsubscribes, in any order', async () => {
    const { runtime } = setup({ headless: true });
    const heard = { a: [] as string[], b: [] as string[], c: [] as string[] };
    const offA = runtime.on((e) => heard.a.push(e.kind));
    const offB = runtime.on((e) => heard.b.push(e.kind));
    runtime.on((e) => heard.c.push(e.kind));
    await runtime.blackScreen();
    offA();
    await runtime.stop();
    offB();
    offB();
    await runtime.toggleStageMute();
    expect(heard).toEqual({
      a: ['stateChanged'],
      b: ['stateChanged', 'stateChanged'],
      c: ['stateChanged', 'stateChanged', 'stateChanged'],
    });
  });

  test('the same function subscribed twice is removed one subscription at a time', () => {
    const { runtime } = setup({ headless: true });
    const seen: string[] = [];
    const listener = (e: RuntimeEvent) => seen.push(e.kind);
    const off = runtime.on(listener);
    runtime.on(listener);
    off();
    runtime.publish({ kind: 'finished' } as RuntimeEvent);
    expect(seen).toEqual(['finished']);
  });
});
