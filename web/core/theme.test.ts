// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { applyTheme, loadThemePreference, saveThemePreference, watchSystemTheme } from './theme';

function fakeMatchMedia(light: boolean) {
  const listeners = new Set<(e: { matches: boolean }) => void>();
  const query = {
    matches: light,
    addEventListener: (_: string, l: (e: { matches: boolean }) => void) => listeners.add(l),
    removeEventListener: (_: string, l: (e: { matches: boolean }) => void) => listeners.delete(l),
  };
  vi.stubGlobal('matchMedia', () => query);
  return {
    flip(toLight: boolean) {
      query.matches = toLight;
      listeners.forEach((l) => l({ matches: toLight }));
    },
    listenerCount: () => listeners.size,
  };
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  localStorage.clear();
});

describe('theme preference', () => {
  it.each([
    ['light', 'light'],
    ['system', 'system'],
    ['dark', 'dark'],
    ['Light', 'dark'],
    ['', 'dark'],
  ])('stored %j loads as %s', (stored, expected) => {
    localStorage.setItem('tarvelo.theme', stored);
    expect(loadThemePreference()).toBe(expected);
  });

  it('falls back to dark when storage throws, and saving swallows the failure', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('denied');
    });
    expect(loadThemePreference()).toBe('dark');
    expect(() => saveThemePreference('light')).not.toThrow();
  });
});

describe('applyTheme', () => {
  it.each([
    ['dark', false, 'dark'],
    ['light', false, 'light'],
    ['system', true, 'light'],
    ['system', false, 'dark'],
  ] as const)('%s with a light system %s resolves to %s', (preference, light, resolved) => {
    fakeMatchMedia(light);
    applyTheme(preference);
    expect(document.documentElement.getAttribute('data-theme')).toBe(resolved);
    expect(document.documentElement.style.colorScheme).toBe(resolved);
  });

  it('resolves system to dark when the media query throws', () => {
    vi.stubGlobal('matchMedia', () => {
      throw new Error('no media queries');
    });
    applyTheme('system');
    expect(document.documentElement.getAttribute('data-theme')).toBe('dark');
  });
});

describe('watchSystemTheme', () => {
  it('reports each switch until stopped', () => {
    const media = fakeMatchMedia(false);
    const seen: string[] = [];
    const stop = watchSystemTheme((t) => seen.push(t));
    media.flip(true);
    media.flip(false);
    stop();
    media.flip(true);
    expect(seen).toEqual(['light', 'dark']);
    expect(media.listenerCount()).toBe(0);
  });
});
