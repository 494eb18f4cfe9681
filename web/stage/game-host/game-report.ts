import type { RuntimeEvent } from '../../core/show/runtime-types';
import { markGameEvent } from './game-events';
import type { GameReport } from './game-messages';

/** What a game host needs of the stage's show runtime. */
export interface GameRuntimeLink {
  onStepReady(tag: number): void;
  onStepError(code: string, message: string, canSkip: boolean, tag: number): void;
  publish(event: RuntimeEvent): void;
}

/**
 * Hands one game report to the runtime, under the tag of the load that placed the game, so a game
 * left over from an overtaken load cannot change the phase. Acknowledgements are not awaited.
 */
export function deliverGameReport(runtime: GameRuntimeLink, report: GameReport, tag: number): void {
  const emit = (event: RuntimeEvent) => runtime.publish(event);
  switch (report.type) {
    case 'ready':
      runtime.onStepReady(tag);
      return;
    case 'error':
      // Missing values pass on unchanged, as the game sent them.
      runtime.onStepError(report.code as string, report.message as string, report.canSkip, tag);
      return;
    case 'finished':
      emit(markGameEvent({ kind: 'finished', payload: report.payload }));
      return;
    case 'stateChanged':
      // Passed on as the game sent it, like an error's code and message.
      emit(markGameEvent({ kind: 'stateChanged', state: report.state as string }));
      return;
    case 'ack':
      return;
  }
}
