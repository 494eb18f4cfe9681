export type ThemePreference = 'dark' | 'light' | 'system';
export type ResolvedTheme = 'dark' | 'light';

export const THEME_STORAGE_KEY = 'tarvelo.theme';
const LIGHT_QUERY = '(prefers-color-scheme: light)';

function isPreference(value: unknown): value is ThemePreference {
  return value === 'dark' || value === 'light' || value === 'system';
}

export function loadThemePreference(): ThemePreference {
  try {
    const stored = window.localStorage.getItem(THEME_STORAGE_KEY);
    return isPreference(stored) ? stored : 'dark';
  } catch {
    return 'dark';
  }
}

export function saveThemePreference(preference: ThemePreference): void {
  try {
    window.localStorage.setItem(THEME_STORAGE_KEY, preference);
  } catch {
    // Storage may be unavailable (private mode, quota); the theme still applies for this session.
  }
}

function systemPrefersLight(): boolean {
  try {
    return typeof window !== 'undefined' && !!window.matchMedia && window.matchMedia(LIGHT_QUERY).matches;
  } catch {
    return false;
  }
}

export function resolveTheme(preference: ThemePreference): ResolvedTheme {
  if (preference === 'light') return 'light';
  if (preference === 'system') return systemPrefersLight() ? 'light' : 'dark';
  return 'dark';
}

export function applyTheme(preference: ThemePreference): void {
  if (typeof document === 'undefined') return;
  const theme = resolveTheme(preference);
  const root = document.documentElement;
  root.setAttribute('data-theme', theme);
  root.style.colorScheme = theme;
}

export function watchSystemTheme(onChange: (theme: ResolvedTheme) => void): () => void {
  if (typeof window === 'undefined' || !window.matchMedia) return () => {};
  let query: MediaQueryList;
  try {
    query = window.matchMedia(LIGHT_QUERY);
  } catch {
    return () => {};
  }
  const listener = (event: MediaQueryListEvent | MediaQueryList) => onChange(event.matches ? 'light' : 'dark');
  if (typeof query.addEventListener === 'function') {
    query.addEventListener('change', listener);
    return () => query.removeEventListener('change', listener);
  }
  // Older engines only offer the deprecated listener form.
  query.addListener(listener);
  return () => query.removeListener(listener);
}

let bootWatch: (() => void) | null = null;

/** The page bootstrap keeps the stop of the watch it began, for the page that takes over the theme. */
export function keepBootThemeWatch(stop: () => void): void {
  bootWatch = stop;
}

/** Hands over the bootstrap's watch once: the caller owns it from then on. */
export function takeBootThemeWatch(): (() => void) | null {
  const stop = bootWatch;
  bootWatch = null;
  return stop;
}
