import type { ShowPhase } from '../../core/show/runtime-types';

const PHASE_LABELS: Record<ShowPhase, string> = {
  idle: 'Не запущено',
  stopped: 'Не запущено',
  black: 'Не запущено',
  loading: 'Загрузка',
  active: 'Live',
  fallback: 'Ошибка',
};

export function phaseLabelOf(phase: ShowPhase): string {
  return PHASE_LABELS[phase];
}
