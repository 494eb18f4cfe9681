import type { EmergencySplashConfig } from '../core/bridge/payloads';

export const DEFAULT_EMERGENCY_TITLE = 'Техническая пауза';
export const DEFAULT_EMERGENCY_SUBTITLE = 'Скоро продолжим';

export function defaultEmergencySplash(): EmergencySplashConfig {
  return { mediaId: '', kind: '', loop: true, title: DEFAULT_EMERGENCY_TITLE, subtitle: DEFAULT_EMERGENCY_SUBTITLE };
}

/**
 * The one reading of emergency-splash settings for the page and the view alike: a missing `loop`
 * loops, since the operator always sends it and an older sender may not.
 */
export function normalizeEmergencySplash(value: unknown): EmergencySplashConfig {
  const v = typeof value === 'object' && value !== null ? (value as Record<string, unknown>) : {};
  return {
    mediaId: typeof v.mediaId === 'string' ? v.mediaId : '',
    kind: v.kind === 'image' || v.kind === 'video' ? v.kind : '',
    loop: v.loop !== false,
    title: typeof v.title === 'string' ? v.title : DEFAULT_EMERGENCY_TITLE,
    subtitle: typeof v.subtitle === 'string' ? v.subtitle : DEFAULT_EMERGENCY_SUBTITLE,
  };
}

/** Settings are compared by value: every sync brings a new object with the same content. */
export function sameEmergencySplash(a: EmergencySplashConfig, b: EmergencySplashConfig): boolean {
  return (
    a.mediaId === b.mediaId &&
    a.kind === b.kind &&
    a.loop === b.loop &&
    a.title === b.title &&
    a.subtitle === b.subtitle
  );
}
