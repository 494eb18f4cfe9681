import { afterEach, describe, expect, test, vi } from 'vitest';
import {
  loadRenderProfileMode,
  parseRenderProfileMode,
  resolveRenderProfile,
  saveRenderProfileMode,
  RENDER_PROFILE_KEY,
  type MachineInfo,
} from './render-profile';

describe('resolving a mode on a machine', () => {
  test.each<[string, MachineInfo, string]>([
    ['4 logical processors', { hardwareConcurrency: 4, deviceMemory: 8 }, 'eco'],
    ['8 processors and 8 GB', { hardwareConcurrency: 8, deviceMemory: 8 }, 'balanced'],
    ['8 processors and 4 GB', { hardwareConcurrency: 8, deviceMemory: 4 }, 'eco'],
    ['neither value reported', {}, 'balanced'],
    ['1 processor', { hardwareConcurrency: 1 }, 'eco'],
    ['0 processors reported', { hardwareConcurrency: 0 }, 'balanced'],
    ['memory reported as 0', { hardwareConcurrency: 16, deviceMemory: 0 }, 'balanced'],
    ['half a gigabyte', { deviceMemory: 0.5 }, 'eco'],
  ])('"auto" with %s gives %s', (_name, machine, kind) => {
    expect(resolveRenderProfile('auto', machine)).toMatchObject({ kind, mode: 'auto' });
  });

  // mode, machine, then the profile's kind, maxPixels, frameIntervalMs, dprCap, minDpr, heavyEffects, density, transitions
  test.each<[string, MachineInfo, ...unknown[]]>([
    ['eco', { hardwareConcurrency: 32, deviceMemory: 64 }, 'eco', 480000, 33, 1, 0.6, false, 0.5, false],
    ['auto', { hardwareConcurrency: 8 }, 'balanced', 900000, 20, 2, 1, true, 1, true],
    ['quality', { hardwareConcurrency: 2 }, 'quality', 1500000, 16, 2, 1, true, 1.2, true],
  ])('"%s" on %j', (mode, machine, ...values) => {
    const profile = resolveRenderProfile(parseRenderProfileMode(mode)!, machine);
    const { kind, maxPixels, frameIntervalMs, dprCap, minDpr, heavyEffects, density, transitions } = profile;
    expect([kind, maxPixels, frameIntervalMs, dprCap, minDpr, heavyEffects, density, transitions]).toEqual(values);
    expect(profile.mode).toBe(mode);
  });
});

describe('the stored mode', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  function stubStorage(values: Record<string, string> = {}, failing = false) {
    vi.stubGlobal('localStorage', {
      getItem: (key: string) => {
        if (failing) throw new Error('denied');
        return values[key] ?? null;
      },
      setItem: (key: string, value: string) => {
        if (failing) throw new Error('full');
        values[key] = value;
      },
    });
    return values;
  }

  test.each([
    ['eco', 'eco'],
    ['quality', 'quality'],
    ['balanced', 'auto'],
    [undefined, 'auto'],
  ])('stored %s reads as %s', (stored, mode) => {
    stubStorage(stored === undefined ? {} : { [RENDER_PROFILE_KEY]: stored });
    expect(loadRenderProfileMode()).toBe(mode);
  });

  test('saving writes the plain text; unreadable or full storage gives "auto" and no failure', () => {
    const values = stubStorage();
    saveRenderProfileMode('eco');
    expect(values).toEqual({ [RENDER_PROFILE_KEY]: 'eco' });
    stubStorage({}, true);
    expect(() => saveRenderProfileMode('quality')).not.toThrow();
    expect(loadRenderProfileMode()).toBe('auto');
  });

  test.each([
    ['auto', 'auto'],
    ['eco', 'eco'],
    ['Eco', null],
    ['balanced', null],
    [3, null],
    [null, null],
  ])('parseRenderProfileMode(%j) is %j', (value, mode) => {
    expect(parseRenderProfileMode(value)).toBe(mode);
  });
});
