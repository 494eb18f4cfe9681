import type { EmergencySplashConfig } from '../core/bridge/payloads';
import type { RenderProfile } from '../core/render/render-profile';
import { defaultEmergencySplash } from './emergency-config';

/** What the stage page hands to its view; replaced field by field by the operator's syncs. */
export interface StagePageState {
  apiBase: string;
  mediaPaths: Record<string, string>;
  emergencySplash: EmergencySplashConfig;
  pendingIndex: number | null;
  showTick: number;
  showLoaded: boolean;
  renderProfile: RenderProfile;
}

export function initialStageState(apiBase: string, renderProfile: RenderProfile): StagePageState {
  return {
    apiBase,
    mediaPaths: {},
    emergencySplash: defaultEmergencySplash(),
    pendingIndex: null,
    showTick: 0,
    showLoaded: false,
    renderProfile,
  };
}

/** The query `api` wins, an empty one included; without it the built-in base. */
export function apiBaseFromAddress(search: string, builtIn: string): string {
  const api = new URLSearchParams(search).get('api');
  return api ?? builtIn;
}
