import { describe, expect, test } from 'vitest';
import { primaryActionOf } from './primary-action';

describe('the primary action', () => {
  test.each([
    [{ overlay: 'emergency', showRunning: true }, 'resumeEmergency', 'Вернуть показ', 'play'],
    [{ overlay: 'black', showRunning: true }, 'resumeBlack', 'Включить сцену', 'play'],
    [{ overlay: 'none', showRunning: true }, 'stop', 'Стоп', 'stop'],
    [{ overlay: 'none', showRunning: false }, 'start', 'Запуск', 'play'],
  ] as const)('%j gives %s', (state, kind, label, icon) => {
    expect(primaryActionOf(state)).toMatchObject({ kind, label, icon });
  });
});
