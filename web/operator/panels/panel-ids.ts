import type { IconName } from '../../core/ui/icons';

/** The console's panels by name, with the label and icon of each in the left bar. */
export const PANEL_IDS = ['show', 'games', 'player', 'chat', 'browser'] as const;
export type PanelId = (typeof PANEL_IDS)[number];

export const panelLabel: Record<PanelId, string> = {
  show: 'Шоу',
  games: 'Игры',
  player: 'DJ',
  chat: 'Чаты',
  browser: 'Браузер',
};

export const panelIcon: Record<PanelId, IconName> = {
  show: 'show',
  games: 'games',
  player: 'player',
  chat: 'chat',
  browser: 'browser',
};
