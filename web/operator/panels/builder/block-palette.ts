import type { BlockType } from '../../../core/show/model';
import type { IconName } from '../../../core/ui/icons';

export interface PaletteEntry {
  type: BlockType;
  name: string;
  icon: IconName;
  desc: string;
  tip: string;
}

/** The block types the builder offers, in the order of its type chooser. */
export const blockPalette: readonly PaletteEntry[] = [
  {
    type: 'splash',
    name: 'Заставка',
    icon: 'splash',
    desc: 'Картинка или цвет на весь экран',
    tip: 'Заставка держит экран, пока вы не переключите блок. Удобно для открытия шоу и пауз между конкурсами.',
  },
  {
    type: 'video',
    name: 'Видео',
    icon: 'window',
    desc: 'Ролик на весь экран',
    tip: 'Если ролик должен идти фоном всё время — включите «Повтор». Формат MP4 (H.264) воспроизводится надёжнее всего.',
  },
  {
    type: 'music',
    name: 'Музыка',
    icon: 'music',
    desc: 'Трек с чёрным экраном',
    tip: 'Подходит для музыкальных пауз. Громкость настраивается микшером «Программа» внизу окна.',
  },
  {
    type: 'av',
    name: 'Аудио + видео',
    icon: 'player',
    desc: 'Песня с видеофоном',
    tip: 'Звук и картинка запускаются вместе — удобно для караоке и клипов.',
  },
  {
    type: 'game',
    name: 'Игра',
    icon: 'gamepad',
    desc: 'Интерактив со зрителями',
    tip: 'Игроки подключаются с телефонов по коду. Игры ставятся в разделе «Игры».',
  },
  {
    type: 'chat',
    name: 'Чат',
    icon: 'chat',
    desc: 'Сообщения зрителей на сцене',
    tip: 'Это онлайн-функция: нужен интернет. Без сети на сцене покажется заставка.',
  },
  {
    type: 'visualizer',
    name: 'Анимация',
    icon: 'vis',
    desc: 'Реагирует на музыку из DJ-пульта',
    tip: 'Включите «Рандом на каждой песне» — вид и цвета будут меняться под каждый трек.',
  },
  {
    type: 'pause',
    name: 'Пауза',
    icon: 'pause',
    desc: 'Остановка показа',
    tip: 'Пауза оставляет экран сцены спокойным, пока вы не продолжите программу.',
  },
];

export function paletteEntry(type: string): PaletteEntry | undefined {
  return blockPalette.find((entry) => entry.type === type);
}

/** The help under the block's title: a splash shows its title to the audience as its heading. */
export function blockTitleHelp(type: BlockType): string {
  return type === 'splash'
    ? 'Это заголовок заставки: зрители увидят его на сцене крупно по центру.'
    : 'Видно только вам в программе. На сцене название не показывается.';
}
