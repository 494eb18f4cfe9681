import type { OperatorBridge } from '../../core/bridge/stage-bridge';
import { StageCommand } from '../../core/bridge/commands';
import type { PayloadArgs, ToStage } from '../../core/bridge/messages';
import {
  buildShowLoadedPayload as buildPayload,
  emptyShowLoadedPayload,
  type ShowSyncSource,
} from '../../core/bridge/show-sync';
import type { ShowLoadedPayload } from '../../core/bridge/payloads';
import type { Show } from '../../core/show/model';
import type { RuntimeCommand, ShowPhase } from '../../core/show/runtime-types';

/** The commands after which the stage must learn the step the operator is on. */
const STEP_COMMANDS: readonly RuntimeCommand[] = ['start', 'next', 'previous', 'repeat'];

export const isStepCommand = (command: RuntimeCommand) => STEP_COMMANDS.includes(command);

export interface StageSyncOptions {
  bridge: OperatorBridge;
  runtime: { getCurrentIndex(): number; getPhase(): ShowPhase };
  program: () => Show | null;
  /** What the sync carries besides the program and the step. */
  settings: () => Omit<ShowSyncSource, 'show' | 'index' | 'phase'>;
}

/**
 * What the stage hears of the show: the program sync and the messages of each operator action,
 * each read from the console's runtime after the action ran there.
 */
export function createStageSync({ bridge, runtime, program, settings }: StageSyncOptions) {
  function buildShowLoadedPayload(): ShowLoadedPayload {
    const show = program();
    const index = runtime.getCurrentIndex();
    const phase = runtime.getPhase();
    return show ? buildPayload({ ...settings(), show, index, phase }) : emptyShowLoadedPayload(index, phase);
  }

  /** The full sync with a program, the short form without one. */
  function sendSync(): void {
    bridge.sendCommand(StageCommand.showLoaded, buildShowLoadedPayload());
  }

  /**
   * `programText`: the program already written as JSON, when the caller has it. The sync is then
   * sent as text around it, so the program, the largest part by far, is not written again.
   */
  function syncShowToStage(programText?: string): void {
    if (!program()) return;
    if (programText === undefined) return sendSync();
    const payload = buildShowLoadedPayload();
    const { show: _written, ...rest } = payload;
    bridge.sendWritten(StageCommand.showLoaded, payload, `{"show":${programText},${JSON.stringify(rest).slice(1)}`);
  }

  function sendStepChanged(): void {
    bridge.sendCommand(StageCommand.stepChanged, { index: runtime.getCurrentIndex(), phase: runtime.getPhase() });
  }

  /**
   * A runtime command that ran here goes on to the stage; a step command is followed by the step
   * when it moved, or always after a start or repeat.
   */
  function sendRanCommand<K extends RuntimeCommand>(
    indexBefore: number,
    command: K,
    ...payload: PayloadArgs<ToStage[K]>
  ): void {
    bridge.sendCommand(command, ...payload);
    if (!isStepCommand(command)) return;
    if (runtime.getCurrentIndex() !== indexBefore || command === 'start' || command === 'repeat') sendStepChanged();
  }

  /** A jump to a block: the seek, then the step it gave. */
  function sendJump(index: number): void {
    bridge.sendCommand(StageCommand.seek, { index });
    sendStepChanged();
  }

  return { buildShowLoadedPayload, sendSync, syncShowToStage, sendStepChanged, sendRanCommand, sendJump };
}

export type StageSync = ReturnType<typeof createStageSync>;
