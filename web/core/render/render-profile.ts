export type RenderProfileMode = 'auto' | 'eco' | 'quality';
export type RenderProfileKind = 'eco' | 'balanced' | 'quality';

export interface RenderProfile {
  kind: RenderProfileKind;
  maxPixels: number;
  frameIntervalMs: number;
  dprCap: number;
  minDpr: number;
  heavyEffects: boolean;
  density: number;
  transitions: boolean;
  mode: RenderProfileMode;
}

export const RENDER_PROFILE_KEY = 'tarvelo.renderProfile';

export const RENDER_PROFILE_MODE_LABELS: Record<RenderProfileMode, string> = {
  auto: 'Авто',
  eco: 'Экономный',
  quality: 'Качество',
};

const PROFILES: Record<RenderProfileKind, Omit<RenderProfile, 'mode'>> = {
  eco: {
    kind: 'eco',
    maxPixels: 480000,
    frameIntervalMs: 33,
    dprCap: 1,
    minDpr: 0.6,
    heavyEffects: false,
    density: 0.5,
    transitions: false,
  },
  balanced: {
    kind: 'balanced',
    maxPixels: 900000,
    frameIntervalMs: 20,
    dprCap: 2,
    minDpr: 1,
    heavyEffects: true,
    density: 1,
    transitions: true,
  },
  quality: {
    kind: 'quality',
    maxPixels: 1500000,
    frameIntervalMs: 16,
    dprCap: 2,
    minDpr: 1,
    heavyEffects: true,
    density: 1.2,
    transitions: true,
  },
};

/** What the platform says of the machine; either may be missing. */
export interface MachineInfo {
  hardwareConcurrency?: number;
  deviceMemory?: number;
}

function currentMachine(): MachineInfo {
  if (typeof navigator === 'undefined') return {};
  const nav = navigator as Navigator & { deviceMemory?: number };
  return { hardwareConcurrency: nav.hardwareConcurrency, deviceMemory: nav.deviceMemory };
}

export function isLowEndMachine(machine: MachineInfo): boolean {
  const cores = machine.hardwareConcurrency;
  const memory = machine.deviceMemory;
  const fewCores = typeof cores === 'number' && cores >= 1 && cores <= 4;
  const littleMemory = typeof memory === 'number' && memory > 0 && memory <= 4;
  return fewCores || littleMemory;
}

export function parseRenderProfileMode(value: unknown): RenderProfileMode | null {
  return value === 'auto' || value === 'eco' || value === 'quality' ? value : null;
}

export function resolveRenderProfile(
  mode: RenderProfileMode = 'auto',
  machine: MachineInfo = currentMachine(),
): RenderProfile {
  let kind: RenderProfileKind;
  if (mode === 'eco') kind = 'eco';
  else if (mode === 'quality') kind = 'quality';
  else kind = isLowEndMachine(machine) ? 'eco' : 'balanced';
  return { ...PROFILES[kind], mode };
}

function pageStorage(): Storage | undefined {
  try {
    return typeof localStorage === 'undefined' ? undefined : localStorage;
  } catch {
    return undefined;
  }
}

export function loadRenderProfileMode(): RenderProfileMode {
  try {
    return parseRenderProfileMode(pageStorage()?.getItem(RENDER_PROFILE_KEY)) ?? 'auto';
  } catch {
    return 'auto';
  }
}

export function saveRenderProfileMode(mode: RenderProfileMode): void {
  try {
    pageStorage()?.setItem(RENDER_PROFILE_KEY, mode);
  } catch {
    // Storage full or blocked: the mode still applies for this page's life.
  }
}
