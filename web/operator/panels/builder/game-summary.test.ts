import { describe, expect, test } from 'vitest';
import { gameSettingsSummary } from './game-summary';

describe('the game settings summary', () => {
  test.each([
    [undefined, 'Настройки по умолчанию'],
    [null, 'Настройки по умолчанию'],
    [{}, 'Настройки сохранены'],
    [{ questions: [] }, 'Настройки сохранены'],
    [{ questions: [{}, {}] }, '2 вопр.'],
    [{ questions: [{ round: 1 }, { round: 2 }, { round: 1 }, { round: '3' }] }, '4 вопр. · 2 раунда'],
    [{ timerSeconds: 30 }, '30 с'],
    [{ questions: [{ round: 1 }], timerSeconds: 0 }, '1 вопр. · 1 раунд · 0 с'],
    [{ questions: 'many', timerSeconds: '30' }, 'Настройки сохранены'],
    [{ questions: [null, 5, { round: 2 }] }, '3 вопр. · 1 раунд'],
  ])('%j gives %j', (config, summary) => {
    expect(gameSettingsSummary(config)).toBe(summary);
  });
});
