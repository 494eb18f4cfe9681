import type { ChatSessionUpdate } from '../client/chat-api';
import type { ChatSession, ChatTheme } from '../client/chat-records';
import { withAlpha } from '../screen/screen-look';

/** What the design tab edits and the live tab's small copy of the screen draws. */
export interface SettingsForm {
  title: string;
  welcomeMessage: string;
  moderation: string;
  allowQuestions: boolean;
  maxMessageLength: number;
  primaryColor: string;
  background: string;
  fontScale: number;
  showAvatars: boolean;
  showQr: boolean;
  animate: boolean;
  showTitle: boolean;
  /** Read from the chat and sent back as it was: no control edits it. */
  logoText?: string;
}

export const DEFAULT_ACCENT = '#7a6bff';
export const DEFAULT_BACKGROUND = '#0f1117';
const DEFAULT_ACCENT_RGB: [number, number, number] = [122, 107, 255];
export const MIN_LENGTH = 1;
export const MAX_LENGTH = 2000;

export const ACCENT_SWATCHES = ['#7a6bff', '#4f46e5', '#db2777', '#43d9a3', '#ffb86b', '#ff7a59'] as const;
export const BACKGROUND_SWATCHES = [
  { title: 'Стандарт', value: '#0f1117' },
  { title: 'Сияние', value: '#120b24' },
  { title: 'Тёплый', value: '#1a0f0b' },
  { title: 'Румяна', value: '#1a0b14' },
  { title: 'Изумруд', value: '#08160f' },
  { title: 'Ночь', value: '#05070d' },
] as const;
export const FONT_SCALES = [
  { value: 0.85, label: 'Компактно' },
  { value: 1, label: 'Стандарт' },
  { value: 1.15, label: 'Крупно' },
  { value: 1.3, label: 'Максимум' },
] as const;

export const emptySettingsForm = (): SettingsForm => ({
  title: '',
  welcomeMessage: '',
  moderation: 'manual',
  allowQuestions: true,
  maxMessageLength: 500,
  primaryColor: DEFAULT_ACCENT,
  background: DEFAULT_BACKGROUND,
  fontScale: 1,
  showAvatars: true,
  showQr: true,
  animate: true,
  showTitle: true,
});

const text = (value: unknown, fallback: string) => (typeof value === 'string' ? value : fallback);
const finite = (value: unknown, fallback: number) =>
  typeof value === 'number' && Number.isFinite(value) ? value : fallback;
const onUnlessFalse = (value: unknown) => value !== false;

/** The form as the service last described the chat; a record of the wrong shape falls back to the defaults field by field. */
export function settingsFormOf(chat: ChatSession): SettingsForm {
  const defaults = emptySettingsForm();
  const theme: ChatTheme = chat.theme !== null && typeof chat.theme === 'object' ? chat.theme : {};
  const form: SettingsForm = {
    title: text(chat.title, defaults.title),
    welcomeMessage: text(chat.welcomeMessage, ''),
    moderation: text(chat.moderation, defaults.moderation),
    allowQuestions: onUnlessFalse(chat.allowQuestions),
    maxMessageLength: finite(chat.maxMessageLength, defaults.maxMessageLength),
    primaryColor: text(theme.primaryColor, DEFAULT_ACCENT),
    background: text(theme.background, DEFAULT_BACKGROUND),
    fontScale: finite(theme.fontScale, 1),
    showAvatars: onUnlessFalse(theme.showAvatars),
    showQr: onUnlessFalse(theme.showQr),
    animate: onUnlessFalse(theme.animate),
    showTitle: onUnlessFalse(theme.showTitle),
  };
  if (typeof theme.logoText === 'string') form.logoText = theme.logoText;
  return form;
}

export const clampLength = (value: number): number =>
  Number.isFinite(value) ? Math.min(MAX_LENGTH, Math.max(MIN_LENGTH, Math.round(value))) : MIN_LENGTH;

/** The length field as typed: an empty or unreadable entry keeps the value the form held. */
export function lengthFromField(typed: string, previous: number): number {
  if (typed.trim() === '') return previous;
  const value = Number(typed);
  return Number.isFinite(value) ? value : previous;
}

/** The one request that saves the form. */
export function sessionUpdateOf(form: SettingsForm): ChatSessionUpdate {
  const theme: ChatTheme = {
    primaryColor: form.primaryColor,
    background: form.background,
    fontScale: form.fontScale,
    showAvatars: form.showAvatars,
    showQr: form.showQr,
    animate: form.animate,
    showTitle: form.showTitle,
  };
  if (form.logoText) theme.logoText = form.logoText;
  return {
    title: form.title.trim(),
    welcome_message: form.welcomeMessage.trim(),
    moderation: form.moderation,
    allow_questions: form.allowQuestions,
    max_message_length: clampLength(form.maxMessageLength),
    theme,
  };
}

export const sameColour = (a: string, b: string): boolean => a.toLowerCase() === b.toLowerCase();

/** The small copy's background: two glows over the chosen colour. */
export const previewBackground = (form: Pick<SettingsForm, 'primaryColor' | 'background'>): string =>
  `radial-gradient(120% 90% at 82% -10%, ${withAlpha(form.primaryColor, 0.32, DEFAULT_ACCENT_RGB)}, transparent 60%), ` +
  `radial-gradient(100% 80% at 0% 112%, rgba(219, 39, 119, 0.20), transparent 55%), ${form.background}`;
