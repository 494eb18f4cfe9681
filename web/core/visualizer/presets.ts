export interface VisualizerPreset {
  id: string;
  name: string;
  hint: string;
}

export interface VisualizerPalette {
  id: string;
  name: string;
  colors: [string, string, string];
  background: string;
}

// The order matters: a random look indexes these lists.
export const VISUALIZER_PRESETS: readonly VisualizerPreset[] = [
  { id: 'bars', name: 'Полосы', hint: 'Классические столбики спектра' },
  { id: 'mirror', name: 'Зеркало', hint: 'Полосы, отражённые от центра' },
  { id: 'equalizer', name: 'Эквалайзер', hint: 'Двусторонние полосы с пиками' },
  { id: 'wave', name: 'Волна', hint: 'Плавная звуковая волна' },
  { id: 'rings', name: 'Кольца', hint: 'Лучи вокруг центра' },
  { id: 'radial', name: 'Радиальный спектр', hint: 'Круговые полосы по кольцу' },
  { id: 'orb', name: 'Сфера', hint: 'Пульсирующий светящийся шар' },
  { id: 'pulse', name: 'Пульс', hint: 'Расходящиеся кольца на басах' },
  { id: 'tunnel', name: 'Туннель', hint: 'Летящие к зрителю окружности' },
  { id: 'spiral', name: 'Спираль', hint: 'Вращающаяся спираль из точек' },
  { id: 'grid', name: 'Сетка', hint: 'Перспективная сетка с волной' },
  { id: 'stars', name: 'Звёзды', hint: 'Звёздное поле, летящее на басах' },
  { id: 'blob', name: 'Пятно', hint: 'Живая органическая форма' },
  { id: 'aurora', name: 'Сияние', hint: 'Северное сияние из полос' },
  { id: 'dots', name: 'Точки', hint: 'Матрица точек, реагирующих на звук' },
];

export const VISUALIZER_PALETTES: readonly VisualizerPalette[] = [
  { id: 'violet', name: 'Фиолет', colors: ['#8b7bff', '#5b8cff', '#3ee0a1'], background: '#06070d' },
  { id: 'sunset', name: 'Закат', colors: ['#ff6b7d', '#ffc46b', '#8b7bff'], background: '#0d0608' },
  { id: 'ocean', name: 'Океан', colors: ['#38e8ff', '#5b8cff', '#7c5cff'], background: '#04070f' },
  { id: 'neon', name: 'Неон', colors: ['#3ee0a1', '#ff6bd6', '#5b8cff'], background: '#05070a' },
  { id: 'candy', name: 'Карамель', colors: ['#ff9ec4', '#ffd166', '#8b7bff'], background: '#0b0610' },
  { id: 'mono', name: 'Моно', colors: ['#ffffff', '#b9c2d8', '#5b8cff'], background: '#05070b' },
  { id: 'custom', name: 'Свои цвета', colors: ['#8b7bff', '#5b8cff', '#3ee0a1'], background: '#06070d' },
];

export const DEFAULT_PRESET_ID = 'bars';
export const DEFAULT_PALETTE_ID = 'violet';

/** An unknown id falls back to the first palette. */
export function paletteById(id: string | undefined): VisualizerPalette {
  return VISUALIZER_PALETTES.find((palette) => palette.id === id) ?? VISUALIZER_PALETTES[0]!;
}
