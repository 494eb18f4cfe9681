import { afterEach, describe, expect, test, vi } from 'vitest';
import { fakeConsole } from '../testing/fake-console';
import { useLogStore } from './log';
import { useSettingsStore } from './settings';

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('the render mode', () => {
  test('is read from storage, and a choice is stored, sent at once and logged, even when repeated', () => {
    const stored = new Map([['tarvelo.renderProfile', 'quality']]);
    vi.stubGlobal('localStorage', {
      getItem: (k: string) => stored.get(k) ?? null,
      setItem: (k: string, v: string) => stored.set(k, v),
    });
    vi.stubGlobal('navigator', { hardwareConcurrency: 8, deviceMemory: 8 });
    const { bridge } = fakeConsole();
    const settings = useSettingsStore();
    expect(settings.renderMode).toBe('quality');
    settings.setRenderMode('auto');
    settings.setRenderMode('auto');
    expect(stored.get('tarvelo.renderProfile')).toBe('auto');
    expect(bridge.sent).toEqual([
      { command: 'tarvelo:renderProfile', payload: { mode: 'auto' } },
      { command: 'tarvelo:renderProfile', payload: { mode: 'auto' } },
    ]);
    expect(useLogStore().lines.map((line) => [line.body, line.repeat])).toEqual([
      ['Отрисовка сцены: авто (стандарт, буфер 900K пикселей)', 2],
    ]);
  });
});

describe('the render mode log line', () => {
  test.each([
    ['eco', 'Отрисовка сцены: экономный (эконом, буфер 480K пикселей)'],
    ['quality', 'Отрисовка сцены: качество (качество, буфер 1500K пикселей)'],
  ] as const)('%s', (mode, line) => {
    vi.stubGlobal('localStorage', { getItem: () => null, setItem: () => {} });
    fakeConsole();
    useSettingsStore().setRenderMode(mode);
    expect(useLogStore().lines.map((entry) => entry.body)).toEqual([line]);
  });
});
