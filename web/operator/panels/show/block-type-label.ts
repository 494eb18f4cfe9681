const TYPE_LABELS: Record<string, string> = {
  splash: 'Заставка',
  video: 'Видео',
  game: 'Игра',
  music: 'Музыка',
  av: 'Аудио+Видео',
  pause: 'Пауза',
  chat: 'Чат',
  visualizer: 'Анимация',
};

/** A block type as the operator reads it; a type the console does not know is shown as it is. */
export function blockTypeLabel(type: string): string {
  return Object.hasOwn(TYPE_LABELS, type) ? TYPE_LABELS[type]! : type;
}
