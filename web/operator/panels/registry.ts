import { defineAsyncComponent, type Component } from 'vue';
import type { PanelId } from './panel-ids';

export interface PanelLayout {
  /** The sidebar: narrow (344 px) beside a main area, or wide, filling the row. */
  sidebar?: 'narrow' | 'wide';
  /** The panel's own component; panels not on the first screen load when first opened. */
  component: Component;
}

/** The console's dialogs, loaded when first opened: the first screen does not wait for their code. */
export const SettingsPopup = defineAsyncComponent(() => import('./settings/SettingsPopup.vue'));
export const UserPopup = defineAsyncComponent(() => import('./account/UserPopup.vue'));
export const EmergencySplashPopup = defineAsyncComponent(() => import('./show/EmergencySplashPopup.vue'));

/** Shown in the chat panel's place while no account is logged in. */
export const ChatLoginPrompt = defineAsyncComponent(() => import('./chat-login/ChatLoginPrompt.vue'));

/** Where each panel plugs into the frame; the show panel is the first screen and loads at once. */
export const panelLayouts: Record<Exclude<PanelId, 'show'>, PanelLayout> = {
  games: { component: defineAsyncComponent(() => import('./games/GamesPanel.vue')) },
  player: { sidebar: 'wide', component: defineAsyncComponent(() => import('../../music/panels/PlayerPanel.vue')) },
  chat: { sidebar: 'wide', component: defineAsyncComponent(() => import('./chat/ChatPanelPlace.vue')) },
  browser: { component: defineAsyncComponent(() => import('./browser/BrowserMain.vue')) },
};
