import { levelPercent, type MixChannelId, type MixerChannel, type MixerMaster } from '../engine/mixer';
import type { RepeatMode } from '../engine/player-track';

export const REPEAT_TITLES: Readonly<Record<RepeatMode, string>> = {
  one: 'Повтор трека',
  all: 'Повтор очереди',
  off: 'Повтор выключен',
};

/** The music channel as its range shows it: 0 while muted. */
export function musicPercent(music: MixerChannel): number {
  return music.muted ? 0 : levelPercent(music.volume);
}

export function mixerTitle(channels: Record<MixChannelId, MixerChannel>, master: MixerMaster): string {
  const p = (level: number) => `${levelPercent(level)}%`;
  return `Микшер: Программа ${p(channels.program.volume)} · Музыка ${p(channels.music.volume)} · Браузер ${p(channels.browser.volume)} · Мастер ${p(master.volume)}`;
}
