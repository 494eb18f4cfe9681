import { describe, expect, test } from 'vitest';
import { phaseBadgeOf } from '../shell/phase-badge';
import { phaseLabelOf } from './phase-label';

describe('the phase as the console names it', () => {
  test.each([
    ['idle', 'Не запущено', 'none', 'Не запущено', false],
    ['stopped', 'Не запущено', 'none', 'Не запущено', false],
    ['black', 'Не запущено', 'black', 'ЭКРАН ВЫКЛ', false],
    ['loading', 'Загрузка', 'none', 'Загрузка', false],
    ['active', 'Live', 'none', 'LIVE', true],
    ['active', 'Live', 'emergency', 'ЗАСТАВКА', true],
    ['fallback', 'Ошибка', 'none', 'Ошибка', false],
  ] as const)('%s under overlay "%s"', (phase, label, overlay, badge, pulse) => {
    expect(phaseLabelOf(phase)).toBe(label);
    expect(phaseBadgeOf({ phase, phaseLabel: label, overlay })).toMatchObject({ text: badge, pulse });
  });
});
