export type StageTone = 'off' | 'on' | 'warn';

export interface StageStatus {
  tone: StageTone;
  label: string;
  hint: string;
}

export interface StageLinkFacts {
  isDesktop: boolean;
  stageOpen: boolean;
  stageOnline: boolean;
  lastHeartbeatAt: number;
  /** A page loaded again has not beaten in time. */
  startOverdue?: boolean;
}

/** The stage link as the console shows it; outside the desktop host it is never "closed". */
export function stageStatusOf(link: StageLinkFacts): StageStatus {
  if (link.isDesktop && !link.stageOpen) {
    return { tone: 'off', label: 'Сцена закрыта', hint: 'Откройте окно сцены, чтобы выводить программу на проектор.' };
  }
  if (link.stageOnline) {
    return { tone: 'on', label: 'Сцена на связи', hint: 'Сцена получает команды и показывает программу.' };
  }
  if (link.lastHeartbeatAt === 0 && !link.startOverdue) {
    return {
      tone: 'warn',
      label: 'Сцена подключается…',
      hint: 'Ждём ответа от окна сцены. Обычно это занимает пару секунд.',
    };
  }
  return {
    tone: 'warn',
    label: 'Сцена не отвечает',
    hint: 'Проверьте окно сцены на проекторе и нажмите «Переподключить».',
  };
}
