import type { PlayerTrack } from '../engine/player-track';

export function stateText(playing: boolean, track: PlayerTrack | null): string {
  if (playing) return 'Сейчас играет';
  return track ? 'Пауза' : 'Плеер готов';
}

/** Artist · album · year; without artist and album the format, without a track an invitation. */
export function tagsText(track: PlayerTrack | null): string {
  if (!track) return 'Добавьте треки в фонотеку';
  if (!track.artist && !track.album) return track.ext.toUpperCase();
  const parts = [track.artist ?? ''];
  if (track.album) parts.push(track.album);
  if (track.year) parts.push(String(track.year));
  return parts.filter((part) => part !== '').join(' · ');
}

export const crossfadeText = (seconds: number) => `${seconds.toFixed(1)} с`;
export const rateText = (rate: number) => `${rate.toFixed(2)}×`;
