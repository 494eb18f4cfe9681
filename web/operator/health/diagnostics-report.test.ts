import { describe, expect, test } from 'vitest';
import { resolveRenderProfile } from '../../core/render/render-profile';
import { diagnosticsLines, type DiagnosticsFacts } from './diagnostics-report';

const base: DiagnosticsFacts = {
  gpu: { vendor: 'Intel', renderer: 'Mesa Intel UHD 620' },
  screen: { width: 1920, height: 1080, devicePixelRatio: 1.5 },
  cores: 8,
  deviceMemoryGb: 8,
  profile: resolveRenderProfile('auto', { hardwareConcurrency: 8, deviceMemory: 8 }),
  operatorFps: 59,
  stage: { fps: 24, width: 1920, height: 1080, profileKind: 'balanced', ageMs: 3 },
  heapMb: 42,
};

describe('the diagnostics lines', () => {
  test('a full report', () => {
    expect(diagnosticsLines(base)).toEqual([
      '— Диагностика производительности —',
      'GPU: Mesa Intel UHD 620 (Intel)',
      'Экран: 1920×1080, масштаб 150%',
      'CPU: 8 ядер, ОЗУ: 8 ГБ',
      'Профиль отрисовки: Авто → balanced; буфер ≤ 900 тыс. px, цель 50 fps, эффекты вкл',
      'FPS оператора: 59',
      'Сцена: 24 fps, буфер 1920×1080 ≈ 15.8 МБ, профиль balanced',
      'VRAM напрямую WebView не отдаёт: оценка — память буфера canvas (backbuffer + композитор).',
      'Память консоли: ≈ 42 МБ (процесс консоли)',
    ]);
  });

  test.each([
    [
      'software graphics, unknown vendor',
      { gpu: { vendor: 'недоступно', renderer: 'llvmpipe' } },
      ['GPU: llvmpipe', 'Внимание: похоже на программный рендеринг — включите «Экономный».'],
    ],
    ['no screen size, no ratio', { screen: {} }, ['Экран: н/д, масштаб 100%']],
    ['two cores', { cores: 2 }, ['CPU: 2 ядра, ОЗУ: 8 ГБ']],
    ['unknown cores and memory', { cores: undefined, deviceMemoryGb: undefined }, ['CPU: ? ядер, ОЗУ: н/д ГБ']],
    [
      'eco mode',
      { profile: resolveRenderProfile('eco') },
      ['Профиль отрисовки: Экономный → eco; буфер ≤ 480 тыс. px, цель 30 fps, эффекты выкл'],
    ],
    ['no operator frames', { operatorFps: 0 }, ['FPS оператора: н/д']],
    ['no stage figures', { stage: null }, ['Сцена: нет свежих данных — окно закрыто, скрыто или не подключено']],
    [
      'stage without a profile',
      { stage: { fps: 30, width: 0, height: 0, profileKind: '', ageMs: 0 } },
      ['Сцена: 30 fps, буфер 0×0 ≈ 0.0 МБ, профиль —'],
    ],
    ['no heap figures at all', { heapMb: null }, []],
    [
      'a probe with one reading',
      {
        heapMb: undefined,
        heapSample: { usedMb: 40, baselineMb: 40, peakMb: 40, deltaMb: 0, elapsedMs: 0, samples: 1 },
      },
      ['Память консоли: ≈ 40 МБ'],
    ],
    [
      'a probe under a minute',
      { heapSample: { usedMb: 41, baselineMb: 40, peakMb: 41, deltaMb: 1, elapsedMs: 59999, samples: 2 } },
      ['Память консоли: ≈ 41 МБ'],
    ],
    [
      'a shrinking heap',
      { heapSample: { usedMb: 38, baselineMb: 40, peakMb: 44, deltaMb: -2, elapsedMs: 125 * 60000, samples: 9 } },
      ['Память консоли: ≈ 38 МБ, пик 44 МБ, -2 МБ за 2 ч 5 мин'],
    ],
    ['a probe without a reading yet', { heapSample: null }, []],
  ] as [string, Partial<DiagnosticsFacts>, string[]][])('%s', (_name, change, expected) => {
    const lines = diagnosticsLines({ ...base, ...change });
    const baseLines = diagnosticsLines(base);
    const changed = lines.filter((line) => !baseLines.includes(line));
    expect(changed).toEqual(expected);
  });
});
