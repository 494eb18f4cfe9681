import type { ChatMessage, ChatTheme } from '../client/chat-records';

export const STAGE_ACCENT = '#8b7bff';
export const STAGE_BACKGROUND = '#0f1117';
const FALLBACK_RGB: [number, number, number] = [139, 123, 255];

type Rgb = [number, number, number];

function rgbOf(color: unknown, fallback: Rgb): Rgb {
  if (typeof color !== 'string') return fallback;
  let hex = color.trim().replace(/^#/, '');
  if (/^[0-9a-f]{3}$/i.test(hex)) hex = [...hex].map((c) => c + c).join('');
  if (!/^[0-9a-f]{6}/i.test(hex)) return fallback;
  return [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16)) as Rgb;
}

/** A hex colour ("#" optional, three digits doubled) with alpha; an unreadable one gives the fallback's. */
export function withAlpha(color: unknown, alpha: number, fallback: Rgb = FALLBACK_RGB): string {
  const [r, g, b] = rgbOf(color, fallback);
  return `rgba(${r}, ${g}, ${b}, ${alpha})`;
}

export function screenBackground(accent: string, background: string): string {
  return [
    `radial-gradient(1200px 820px at 84% -12%, ${withAlpha(accent, 0.34)}, transparent 60%)`,
    `radial-gradient(900px 720px at 4% 114%, ${withAlpha(accent, 0.22)}, transparent 55%)`,
    `radial-gradient(760px 640px at 50% 120%, ${withAlpha(accent, 0.16)}, transparent 62%)`,
    background,
  ].join(', ');
}

export const codeSum = (text: string) => [...text].reduce((sum, c) => sum + c.codePointAt(0)!, 0);

export function avatarBackground(name: string): string {
  const h = codeSum(name) % 360;
  return `linear-gradient(135deg, hsl(${h} 68% 58%), hsl(${(h + 40) % 360} 68% 46%))`;
}

export interface ScreenTheme {
  accent: string;
  background: string;
  scale: number;
  avatars: boolean;
  qr: boolean;
  animate: boolean;
  showTitle: boolean;
}

const flag = (value: unknown) => value !== false;
const colorText = (value: unknown, fallback: string) =>
  typeof value === 'string' && value.trim() !== '' ? value : fallback;

export function fontScaleOf(value: unknown): number {
  const scale = value === undefined ? 1 : Number(value);
  return Number.isFinite(scale) ? Math.min(1.6, Math.max(0.7, scale)) : 1;
}

export function screenTheme(theme: ChatTheme | undefined | null): ScreenTheme {
  const t = theme ?? {};
  return {
    accent: colorText(t.primaryColor, STAGE_ACCENT),
    background: colorText(t.background, STAGE_BACKGROUND),
    scale: fontScaleOf(t.fontScale),
    avatars: flag(t.showAvatars),
    qr: flag(t.showQr),
    animate: flag(t.animate),
    showTitle: flag(t.showTitle),
  };
}

export function authorOf(message: ChatMessage): string {
  const name = typeof message.participantName === 'string' ? message.participantName.trim() : '';
  return name || 'Гость';
}

export const initialOf = (author: string) => ([...author][0] ?? '').toUpperCase();

const hasPhotos = (m: ChatMessage) => Array.isArray(m.attachments) && m.attachments.length > 0;
const textOf = (m: ChatMessage) => (typeof m.body === 'string' ? m.body.trim() : '');

/** The line of the invitation's "already in the chat" pill, from the wall's newest message. */
export function latestLine(wall: readonly ChatMessage[]): { text: string; author: string } | null {
  const last = wall.at(-1);
  if (!last) return null;
  const text = textOf(last) || (hasPhotos(last) ? 'фото из зала' : '');
  return text ? { text, author: authorOf(last) } : null;
}

const withoutScheme = (address: string) => address.replace(/^https?:\/\//i, '').replace(/\/+$/, '');

/** The guests' address as read aloud from the screen: no scheme, no trailing slash. */
export function linkText(cardUrl: unknown, propUrl: unknown, builtIn: string): string {
  for (const candidate of [cardUrl, propUrl]) {
    const text = typeof candidate === 'string' ? withoutScheme(candidate.trim()) : '';
    if (text) return text;
  }
  return withoutScheme(builtIn);
}

/** A faint repeated title behind the screen; it is drawn from an SVG, so markup characters are taken out of the text. */
export function watermarkImage(title: string | undefined): string {
  const text = (title ?? 'Tarvelo').replace(/[<>&"'\\]/g, '').slice(0, 40);
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" width="560" height="360" viewBox="0 0 560 360">` +
    `<text x="40" y="200" font-family="system-ui, sans-serif" font-size="34" font-weight="700" fill="rgba(255,255,255,0.035)" transform="rotate(-20 280 180)">${text}</text></svg>`;
  return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
}
