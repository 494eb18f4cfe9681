export type QuizTeam = 'A' | 'B';

export interface QuizButton {
  label: string;
  command: string;
  payload?: { team: QuizTeam; points: number };
}

const plain = (label: string, command: string): QuizButton => ({ label, command });

export const QUESTION_BUTTONS: QuizButton[] = [
  plain('Старт', 'startGame'),
  plain('Показать вопрос', 'showQuestion'),
  plain('Открыть ответ', 'openAnswer'),
  plain('Следующий вопрос', 'nextQuestion'),
  plain('Правила на экран', 'showRules'),
];

export const GAME_BUTTONS: QuizButton[] = [
  plain('Таймер', 'startTimer'),
  plain('Стоп таймер', 'stopTimer'),
  plain('Финальный раунд', 'startFinalRound'),
  plain('Завершить', 'finishGame'),
  plain('Заново', 'restartGame'),
];

/** The score buttons of one team: the wire names it by a Latin letter, the row by a Cyrillic one. */
function teamButtons(team: QuizTeam): QuizButton[] {
  return [
    ...[1, 5, 10].map((points) => ({ label: `+${points}`, command: 'addScore', payload: { team, points } })),
    { label: '\u22121', command: 'removeScore', payload: { team, points: 1 } },
  ];
}

export const TEAM_ROWS: { label: string; buttons: QuizButton[] }[] = [
  { label: 'Команда А:', buttons: teamButtons('A') },
  { label: 'Команда Б:', buttons: teamButtons('B') },
];
