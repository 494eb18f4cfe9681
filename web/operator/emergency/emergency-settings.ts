import type { EmergencySplashConfig } from '../../core/bridge/payloads';
import { defaultEmergencySplash, normalizeEmergencySplash } from '../../stage/emergency-config';

export const EMERGENCY_KEY = 'tarvelo:emergency-splash';
/** Five short fields; a stored value far longer than that was not written by this page. */
export const MAX_STORED_CHARS = 64 * 1024;

type Storage = Pick<globalThis.Storage, 'getItem' | 'setItem'>;

/** The stored settings field by field; anything unreadable leaves the defaults. */
export function readEmergencySettings(storage: Storage | undefined): EmergencySplashConfig {
  try {
    const text = storage?.getItem(EMERGENCY_KEY);
    if (typeof text !== 'string' || text.length > MAX_STORED_CHARS) return defaultEmergencySplash();
    return normalizeEmergencySplash(JSON.parse(text));
  } catch {
    return defaultEmergencySplash();
  }
}

/** Stores the settings; a full or blocked storage keeps them for this page's life only. */
export function writeEmergencySettings(storage: Storage | undefined, cfg: EmergencySplashConfig): boolean {
  try {
    storage?.setItem(EMERGENCY_KEY, JSON.stringify(cfg));
    return true;
  } catch {
    return false;
  }
}

/** What the stage gets: a background only with both its kind and its medium, the texts trimmed. */
export function splashPayload(cfg: EmergencySplashConfig): EmergencySplashConfig {
  const withMedia = cfg.kind !== '' && cfg.mediaId !== '';
  return {
    mediaId: withMedia ? cfg.mediaId : '',
    kind: withMedia ? cfg.kind : '',
    loop: cfg.loop,
    title: cfg.title.trim(),
    subtitle: cfg.subtitle.trim(),
  };
}

/** The dialog's edits made ready to keep: text only drops the medium, the texts are trimmed. */
export function tidySettings(cfg: EmergencySplashConfig): void {
  if (cfg.kind === '') cfg.mediaId = '';
  cfg.title = cfg.title.trim();
  cfg.subtitle = cfg.subtitle.trim();
}
