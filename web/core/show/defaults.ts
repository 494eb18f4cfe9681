import type { LocalGame } from '../repos/game-port';
import type { MediaItem } from '../media/media-types';
import { newShowId } from './ids';
import type { Block, BlockType, ChatBlock, GameBlock, Show } from './model';

/** What the builder fills new blocks from: the media list and the installed games. */
export interface BlockSources {
  media: readonly { id: string; kind: string }[];
  games: readonly Pick<LocalGame, 'gameId'>[];
}

function firstOfKind(media: BlockSources['media'], kind: MediaItem['kind']): string {
  return media.find((item) => item.kind === kind)?.id ?? '';
}

/**
 * A new block of the builder. A game block names no version, as the games panel's does, so the
 * start check accepts whichever version of the game is installed.
 */
export function builderBlock(type: BlockType, id: string, sources: BlockSources): Block {
  switch (type) {
    case 'splash':
      return { type, id, title: 'Заставка', color: '#1e3a8a' };
    case 'video':
      return { type, id, title: 'Видео', mediaId: firstOfKind(sources.media, 'video'), loop: true };
    case 'music':
      return { type, id, title: 'Музыка', mediaId: firstOfKind(sources.media, 'audio'), loop: true };
    case 'av':
      return {
        type,
        id,
        title: 'Аудио+Видео',
        audioId: firstOfKind(sources.media, 'audio'),
        videoId: firstOfKind(sources.media, 'video'),
        loop: true,
      };
    case 'game':
      return { type, id, title: 'Игра', gameId: sources.games[0]?.gameId ?? '' };
    case 'pause':
      return { type, id, label: 'Пауза' };
    case 'chat':
      return { type, id, title: 'Чат', chatSessionId: 0, publicCode: '' };
    case 'visualizer':
      return {
        type,
        id,
        title: 'Анимация',
        preset: 'bars',
        palette: 'violet',
        sensitivity: 1,
        smoothing: 0.72,
        glow: 0.65,
        randomize: false,
      };
  }
}

/** The media library's "use": an image becomes a splash, a video a video block, audio a music block. */
export function blockFromMediaItem(item: Pick<MediaItem, 'id' | 'title' | 'kind'>, id: string): Block {
  switch (item.kind) {
    case 'image':
      return { type: 'splash', id, title: item.title, imageId: item.id, color: '#111827' };
    case 'video':
      return { type: 'video', id, title: item.title, mediaId: item.id, loop: true };
    case 'audio':
      return { type: 'music', id, title: item.title, mediaId: item.id, loop: true };
  }
}

/** The games panel's block: no version, so any installed version of the game passes. */
export function gameBlockFor(game: Pick<LocalGame, 'gameId' | 'title'>, id: string): GameBlock {
  return { type: 'game', id, title: game.title, gameId: game.gameId };
}

export function chatBlockFor(session: { id: number; publicCode: string }, id: string): ChatBlock {
  return {
    type: 'chat',
    id,
    title: `Чат #${session.id}`,
    chatSessionId: session.id,
    publicCode: session.publicCode,
  };
}

export function newProgram(now: number = Date.now()): Show {
  return {
    id: newShowId(now),
    title: 'Моя программа',
    version: 1,
    defaults: { transitionDurationMs: 500 },
    blocks: [],
  };
}
