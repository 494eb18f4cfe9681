import { StageCommand } from '../core/bridge/commands';
import { receiverOf, type ToStage } from '../core/bridge/messages';
import type { EmergencySplashConfig } from '../core/bridge/payloads';
import { parseRenderProfileMode, type RenderProfileMode } from '../core/render/render-profile';
import type { Block, Show } from '../core/show/model';
import type { RuntimeCommand, ShowOverlay, ShowPhase } from '../core/show/runtime-types';
import { normalizeEmergencySplash, sameEmergencySplash } from './emergency-config';
import type { StagePageState } from './stage-state';

/** What the stage page uses of its show runtime. */
export interface StageRuntime {
  loadShowData(show: Show): unknown;
  loadShow(id: string): Promise<unknown>;
  seekTo(index: number): Promise<void>;
  stepTo(index: number): Promise<void>;
  setCurrentIndex(index: number): void;
  repeat(): Promise<void>;
  stop(): Promise<void>;
  dispatch(command: RuntimeCommand, payload?: unknown): Promise<void>;
  sendGameCommand(name: string, payload?: unknown): void;
  emergencySplash(payload?: unknown): Promise<void>;
  blackScreen(): Promise<void>;
  getShow(): Show | null;
  getCurrentBlock(): Block | null;
  getPhase(): ShowPhase;
  getCurrentIndex(): number;
  getOverlay(): ShowOverlay;
}

export interface StageMessageDeps {
  runtime: StageRuntime;
  state: StagePageState;
  applyVisualizerFrame: (payload: unknown) => void;
  /** Stores and resolves a render-profile mode. */
  applyRenderProfile: (mode: RenderProfileMode) => void;
  /** Sends a heartbeat now. */
  beat: () => void;
}

/** Messages the stage itself sends, and frames: none of them is an operator action. */
const NOT_ACTIONS: readonly string[] = [
  StageCommand.syncRequest,
  StageCommand.stageHeartbeat,
  StageCommand.mediaError,
  StageCommand.blockFailed,
  StageCommand.visualizerFrame,
];

function record(value: unknown): Record<string, unknown> | null {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
    ? (value as Record<string, unknown>)
    : null;
}

function validIndex(value: unknown): number | null {
  return typeof value === 'number' && value >= 0 ? value : null;
}

const swallow = (p: Promise<unknown>) => void p.catch(() => {});

/** A program file may hold anything in its block list; only a block record can be the same block. */
const sameBlock = (a: unknown, b: Block) =>
  record(a) !== null && (a as Block).id === b.id && (a as Block).type === b.type;

/** The stage moves only when the operator says so; anything it does not expect is ignored. */
export function createStageMessageHandler(deps: StageMessageDeps) {
  const { runtime, state } = deps;
  /** The settings the emergency splash that is up was raised with. */
  let raised: EmergencySplashConfig | null = null;

  function raiseEmergency(settings: EmergencySplashConfig): Promise<void> {
    // The console syncs after every edit: the same settings again must not restart its video.
    if (runtime.getOverlay() === 'emergency' && raised && sameEmergencySplash(raised, settings))
      return Promise.resolve();
    raised = settings;
    return runtime.emergencySplash({ ...settings });
  }

  /**
   * The step an action already took the stage to. The operator follows a jump, a repeat and a
   * reconnect's sync with "tarvelo:stepChanged" of the same step; acting on it again would load the
   * block a second time, or light a stopped stage twice.
   */
  let stepTaken: number | null = null;

  function toStep(index: number): void {
    if (!state.showLoaded) state.pendingIndex = index;
    else swallow(runtime.stepTo(index));
  }

  async function loadProgram(payload: Record<string, unknown>): Promise<void> {
    const overlay = payload.overlay ?? 'none';
    const shown = runtime.getCurrentBlock();
    const show = record(payload.show);
    const target = validIndex(payload.index) ?? state.pendingIndex;
    if (show && Array.isArray(show.blocks)) {
      runtime.loadShowData(show as unknown as Show);
      stepTaken = target;
    } else if (typeof payload.showId === 'string') await runtime.loadShow(payload.showId);
    else return;
    const covered = overlay === 'emergency' || overlay === 'black';
    if (target !== null) {
      // Under a cover the stage keeps its step; a page loaded afresh has none, so it takes the
      // operator's unseen: lifting the cover shows that block, and its beats tell a console back
      // from its crash where the show stands rather than before the first block.
      if (!covered) swallow(runtime.seekTo(target));
      else if (runtime.getCurrentIndex() < 0) runtime.setCurrentIndex(target);
      state.pendingIndex = null;
    } else if (!covered && shown && !runtime.getShow()?.blocks.some((b) => sameBlock(b, shown))) {
      // The operator has no step and the block on the stage is gone from the program (its last
      // block was removed): the audience must not keep seeing it.
      swallow(runtime.stop());
    }
    state.showTick += 1;
    if (overlay === 'emergency') await raiseEmergency(state.emergencySplash);
    else if (overlay === 'black') await runtime.blackScreen();
  }

  function sync(raw: unknown): Promise<void> {
    const payload = record(raw) ?? {};
    state.showLoaded = payload.show != null || payload.showId != null;
    if (typeof payload.apiBase === 'string' && payload.apiBase !== '') state.apiBase = payload.apiBase;
    const mode = parseRenderProfileMode(payload.renderProfile);
    if (mode) deps.applyRenderProfile(mode);
    if (record(payload.emergencySplash)) state.emergencySplash = normalizeEmergencySplash(payload.emergencySplash);
    const paths = record(payload.mediaPaths);
    if (paths) state.mediaPaths = { ...(paths as Record<string, string>) };
    return loadProgram(payload).catch(() => {});
  }

  const dispatch = (command: RuntimeCommand) => (_payload: unknown, raw: unknown) =>
    swallow(runtime.dispatch(command, raw));

  /** "start", "next" and "previous" are not acted on: the step the operator sends after each is. */
  const handle = receiverOf<ToStage>(
    {
      [StageCommand.showLoaded]: (_payload, raw) => void sync(raw),
      [StageCommand.renderProfile]: (payload) => {
        const mode = parseRenderProfileMode(payload?.mode);
        if (mode) deps.applyRenderProfile(mode);
      },
      [StageCommand.visualizerFrame]: (_payload, raw) => deps.applyVisualizerFrame(raw),
      // A console that comes back to a running stage asks what it shows before it moves the show:
      // the beat says it at once, where the next one may be seconds away.
      [StageCommand.syncRequest]: () => deps.beat(),
      [StageCommand.seek]: (payload) => {
        const index = validIndex(payload?.index);
        if (index === null) return;
        toStep(index);
        if (state.showLoaded) stepTaken = index;
      },
      [StageCommand.stepChanged]: (payload) => {
        const index = validIndex(payload?.index);
        if (index !== null && index !== stepTaken) toStep(index);
        stepTaken = null;
      },
      repeat: () => {
        if (!state.showLoaded) return;
        swallow(runtime.repeat());
        stepTaken = runtime.getCurrentIndex();
      },
      // The operator's stop promises a dark stage, so the stage's own runtime stops too.
      stop: () => swallow(runtime.stop()),
      emergencySplash: (_payload, raw) => {
        raised = normalizeEmergencySplash(raw);
        swallow(runtime.dispatch('emergencySplash', raw));
      },
      blackScreen: dispatch('blackScreen'),
      toggleStageMute: dispatch('toggleStageMute'),
      setStageVolume: dispatch('setStageVolume'),
    },
    {
      game: (name, payload) => runtime.sendGameCommand(name, payload),
      // A step taken is only the one the very next step message repeats.
      before: (command) => {
        if (command !== StageCommand.stepChanged && !NOT_ACTIONS.includes(command)) stepTaken = null;
      },
    },
  );

  return { handle, sync };
}
