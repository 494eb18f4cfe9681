// @vitest-environment happy-dom
import { afterEach, describe, expect, test, vi } from 'vitest';
import { applyTheme, keepBootThemeWatch, watchSystemTheme, type ThemePreference } from '../../core/theme';
import { fakeConsole } from '../testing/fake-console';
import { useLogStore } from './log';
import { useSettingsStore } from './settings';

function systemScheme(light: boolean) {
  const listeners = new Set<(event: { matches: boolean }) => void>();
  const query = {
    matches: light,
    addEventListener: (_: string, listener: (event: { matches: boolean }) => void) => listeners.add(listener),
    removeEventListener: (_: string, listener: (event: { matches: boolean }) => void) => listeners.delete(listener),
  };
  vi.stubGlobal('matchMedia', () => query);
  return {
    flip(toLight: boolean) {
      query.matches = toLight;
      listeners.forEach((listener) => listener({ matches: toLight }));
    },
    watchers: () => listeners.size,
  };
}

const pageTheme = () => document.documentElement.dataset.theme;

afterEach(() => {
  vi.unstubAllGlobals();
  localStorage.clear();
  delete document.documentElement.dataset.theme;
});

describe('the console theme', () => {
  test.each<[ThemePreference, boolean, string, string]>([
    ['dark', true, 'dark', 'Тема: тёмная'],
    ['light', false, 'light', 'Тема: светлая'],
    ['system', true, 'light', 'Тема: системная'],
    ['system', false, 'dark', 'Тема: системная'],
  ])('choosing %s with a light system %s paints %s and logs it', (mode, light, painted, line) => {
    systemScheme(light);
    fakeConsole();
    useSettingsStore().setThemeMode(mode);
    expect([pageTheme(), localStorage.getItem('tarvelo.theme'), useSettingsStore().themeMode]).toEqual([
      painted,
      mode,
      mode,
    ]);
    expect(useLogStore().text).toContain(line);
  });

  test('a stored value other than the three counts as dark', () => {
    localStorage.setItem('tarvelo.theme', 'sepia');
    fakeConsole();
    expect(useSettingsStore().themeMode).toBe('dark');
  });

  test('the bootstrap watch is taken over, and choosing dark stops following the system', () => {
    const scheme = systemScheme(false);
    localStorage.setItem('tarvelo.theme', 'system');
    keepBootThemeWatch(watchSystemTheme(() => applyTheme('system')));
    fakeConsole();
    const settings = useSettingsStore();
    expect(scheme.watchers()).toBe(1);
    scheme.flip(true);
    expect(pageTheme()).toBe('light');
    settings.setThemeMode('dark');
    expect(scheme.watchers()).toBe(0);
    scheme.flip(false);
    scheme.flip(true);
    expect(pageTheme()).toBe('dark');
  });

  test('choosing system twice keeps one watch, and disposing ends it', () => {
    const scheme = systemScheme(false);
    fakeConsole();
    const settings = useSettingsStore();
    settings.setThemeMode('system');
    settings.setThemeMode('system');
    expect(scheme.watchers()).toBe(1);
    settings.disposeAppearance();
    expect(scheme.watchers()).toBe(0);
  });

  test('a stored dark theme ends a watch the bootstrap left', () => {
    const scheme = systemScheme(false);
    keepBootThemeWatch(watchSystemTheme(() => applyTheme('system')));
    fakeConsole();
    useSettingsStore();
    expect(scheme.watchers()).toBe(0);
  });
});
