import type { RenderProfileMode } from '../../../core/render/render-profile';
import type { ThemePreference } from '../../../core/theme';
import type { IconName } from '../../../core/ui/icons';

export type SettingsSection = 'appearance' | 'stage' | 'about';

export const SETTINGS_SECTIONS: { id: SettingsSection; label: string; line: string; icon: IconName }[] = [
  { id: 'appearance', label: 'Внешний вид', line: 'Оформление интерфейса оператора.', icon: 'sun' },
  { id: 'stage', label: 'Сцена', line: 'Отрисовка анимации и переходов на проекторе.', icon: 'monitor' },
  { id: 'about', label: 'О приложении', line: 'Версия, разработчик и поддержка.', icon: 'info' },
];

export const THEME_CHOICES: { mode: ThemePreference; label: string }[] = [
  { mode: 'light', label: 'Светлая' },
  { mode: 'dark', label: 'Тёмная' },
  { mode: 'system', label: 'Системная' },
];

export const RENDER_CHOICES: { mode: RenderProfileMode; label: string; legend: string }[] = [
  { mode: 'auto', label: 'Авто', legend: 'Подбирает баланс по характеристикам компьютера.' },
  { mode: 'eco', label: 'Экономный', legend: 'Меньше буфер, 30 кадров/с, без тяжёлых эффектов и плавных переходов.' },
  { mode: 'quality', label: 'Качество', legend: 'Крупнее буфер и плотнее графика — для мощных видеокарт.' },
];

export const DEVELOPER_NAME = 'Команда Tarvelo';
export const SUPPORT_EMAIL = 'support@tarvelo.example';
