import { DEFAULT_PALETTE_ID, DEFAULT_PRESET_ID, VISUALIZER_PALETTES, VISUALIZER_PRESETS, paletteById } from './presets';
import { fnv1a32, mulberry32 } from './seeded-random';

/** The visualizer block's own settings, as a program stores them. */
export interface VisualizerSettings {
  id: string;
  preset?: string;
  palette?: string;
  colors?: readonly unknown[];
  sensitivity?: number;
  smoothing?: number;
  glow?: number;
  randomize?: boolean;
  background?: unknown;
}

export interface VisualizerLook {
  preset: string;
  colors: [string, string, string];
  background: string;
  sensitivity: number;
  smoothing: number;
  glow: number;
}

export interface RandomVisualizerParams {
  preset: string;
  palette: string;
  sensitivity: number;
  smoothing: number;
  glow: number;
  background: string;
}

const SILENCE = 'silence';

function clamped(value: number | undefined, fallback: number, min: number, max: number): number {
  const number = typeof value === 'number' && Number.isFinite(value) ? value : fallback;
  return Math.min(max, Math.max(min, number));
}

const HEX_COLOR = /^#(?:[0-9a-f]{3}|[0-9a-f]{6})$/i;

/**
 * A colour the painters can read ("#rgb" or "#rrggbb"), else the palette's own: a program file may
 * hold anything here, and one unreadable colour would stop every frame from drawing.
 */
function readableColor(value: unknown, fallback: string): string {
  return typeof value === 'string' && HEX_COLOR.test(value) ? value : fallback;
}

function threeColors(
  colors: readonly unknown[] | undefined,
  fallback: readonly string[],
): [string, string, string] | null {
  if (!Array.isArray(colors) || colors.length !== 3) return null;
  return [0, 1, 2].map((i) => readableColor(colors[i], fallback[i]!)) as [string, string, string];
}

export function randomVisualizerParams(random: () => number): RandomVisualizerParams {
  const named = VISUALIZER_PALETTES.filter((palette) => palette.id !== 'custom');
  const palette = named[Math.floor(random() * named.length)]!;
  const preset = VISUALIZER_PRESETS[Math.floor(random() * VISUALIZER_PRESETS.length)]!;
  return {
    palette: palette.id,
    preset: preset.id,
    sensitivity: 0.7 + random() * 1.1,
    smoothing: 0.55 + random() * 0.35,
    glow: 0.4 + random() * 0.6,
    background: palette.background,
  };
}

/** The same block and track always give the same look, so a replayed song looks as before. */
export function resolveVisualizerLook(block: VisualizerSettings, trackId: string | null | undefined): VisualizerLook {
  if (block.randomize === true) {
    const params = randomVisualizerParams(mulberry32(fnv1a32(`${block.id}|${trackId || SILENCE}`)));
    return {
      preset: params.preset,
      colors: [...paletteById(params.palette).colors],
      background: params.background,
      sensitivity: params.sensitivity,
      smoothing: params.smoothing,
      glow: params.glow,
    };
  }
  const paletteId = block.palette ?? DEFAULT_PALETTE_ID;
  const palette = paletteById(paletteId);
  const own = paletteId === 'custom' ? threeColors(block.colors, palette.colors) : null;
  return {
    preset: block.preset ?? DEFAULT_PRESET_ID,
    colors: own ?? [...palette.colors],
    background: readableColor(block.background, palette.background),
    sensitivity: clamped(block.sensitivity, 1, 0.2, 3),
    smoothing: clamped(block.smoothing, 0.72, 0, 0.95),
    glow: clamped(block.glow, 0.65, 0, 1),
  };
}
