import { countText, NOUNS } from '../../../core/plural';

function record(value: unknown): Record<string, unknown> | null {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
    ? (value as Record<string, unknown>)
    : null;
}

/** One line on what a game block's stored settings hold, beside the editor button. */
export function gameSettingsSummary(config: unknown): string {
  const settings = record(config);
  if (!settings) return 'Настройки по умолчанию';
  const parts: string[] = [];
  const questions = Array.isArray(settings.questions) ? settings.questions : [];
  if (questions.length > 0) parts.push(`${questions.length} вопр.`);
  const rounds = new Set(
    questions.map((entry) => record(entry)?.round).filter((round) => typeof round === 'number' && !Number.isNaN(round)),
  );
  if (rounds.size > 0) parts.push(countText(rounds.size, NOUNS.round));
  if (typeof settings.timerSeconds === 'number') parts.push(`${settings.timerSeconds} с`);
  return parts.length > 0 ? parts.join(' · ') : 'Настройки сохранены';
}
