import type { ShowOverlay } from '../../../core/show/runtime-types';

export type PrimaryActionKind = 'resumeEmergency' | 'resumeBlack' | 'stop' | 'start';

export interface PrimaryAction {
  kind: PrimaryActionKind;
  label: string;
  hint: string;
  icon: 'play' | 'stop';
}

const ACTIONS: Record<PrimaryActionKind, PrimaryAction> = {
  resumeEmergency: {
    kind: 'resumeEmergency',
    label: 'Вернуть показ',
    hint: 'Вернуть активный блок на сцену — заставка выключится.',
    icon: 'play',
  },
  resumeBlack: {
    kind: 'resumeBlack',
    label: 'Включить сцену',
    hint: 'Включить сцену: активный блок или первый блок программы.',
    icon: 'play',
  },
  stop: { kind: 'stop', label: 'Стоп', hint: 'Остановить показ и погасить сцену.', icon: 'stop' },
  start: { kind: 'start', label: 'Запуск', hint: 'Начать показ с первого блока программы.', icon: 'play' },
};

/** The sidebar's main button: the first row that holds wins. */
export function primaryActionOf(state: { overlay: ShowOverlay; showRunning: boolean }): PrimaryAction {
  if (state.overlay === 'emergency') return ACTIONS.resumeEmergency;
  if (state.overlay === 'black') return ACTIONS.resumeBlack;
  return state.showRunning ? ACTIONS.stop : ACTIONS.start;
}
