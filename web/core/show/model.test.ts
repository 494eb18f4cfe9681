import { describe, expect, test } from 'vitest';
import type { MediaItem } from '../media/media-types';
import { blockFromMediaItem, builderBlock, chatBlockFor, gameBlockFor, newProgram } from './defaults';
import { newBlockId } from './ids';
import { blockLabel } from './labels';
import { BLOCK_TYPES, type Block } from './model';
import { ShowRuntime } from './runtime';

const item = (id: string, kind: MediaItem['kind']): MediaItem => ({
  id,
  title: `T ${id}`,
  path: `/data/media/${id}`,
  kind,
  mime: '',
  sizeBytes: 0,
  folderId: null,
});

const library = {
  media: [item('img-1', 'image'), item('aud-1', 'audio'), item('vid-1', 'video'), item('vid-2', 'video')],
  games: [{ gameId: 'com.example.quiz', packageVersion: '2.1.0' }],
};

describe('blockLabel', () => {
  test.each([
    [{ type: 'pause', id: 'p', label: 'Антракт' }, 'Антракт'],
    [{ type: 'splash', id: 's', title: 'Заставка', color: '' }, 'Заставка'],
    [{ type: 'chat', id: 'c', title: 'Чат #4', chatSessionId: 4, publicCode: 'x' }, 'Чат #4'],
    [{ type: 'hologram', id: 'h', title: 'Голограмма', label: 'L' }, undefined],
  ])('%j is named %s', (block, label) => {
    expect(blockLabel(block as Block)).toBe(label);
    expect(ShowRuntime.blockLabel(block as Block)).toBe(label);
  });
});

describe('blocks the console creates', () => {
  test.each([
    ['splash', { title: 'Заставка', color: '#1e3a8a' }],
    ['video', { title: 'Видео', mediaId: 'vid-1', loop: true }],
    ['music', { title: 'Музыка', mediaId: 'aud-1', loop: true }],
    ['av', { title: 'Аудио+Видео', audioId: 'aud-1', videoId: 'vid-1', loop: true }],
    ['game', { title: 'Игра', gameId: 'com.example.quiz' }],
    ['pause', { label: 'Пауза' }],
    ['chat', { title: 'Чат', chatSessionId: 0, publicCode: '' }],
    [
      'visualizer',
      {
        title: 'Анимация',
        preset: 'bars',
        palette: 'violet',
        sensitivity: 1,
        smoothing: 0.72,
        glow: 0.65,
        randomize: false,
      },
    ],
  ] as const)('the builder fills a new %s block', (type, fields) => {
    expect(builderBlock(type, 'blk-1', library)).toEqual({ type, id: 'blk-1', ...fields });
  });

  test.each([
    ['video', { mediaId: '' }],
    ['av', { audioId: '', videoId: '' }],
    ['game', { gameId: '' }],
  ] as const)('with an empty library a new %s block names nothing', (type, fields) => {
    const block = builderBlock(type, 'blk-1', { media: [], games: [] });
    expect(block).toMatchObject(fields);
    expect(block).not.toHaveProperty('packageVersion');
  });

  test('every type has a builder default', () => {
    for (const type of BLOCK_TYPES) expect(builderBlock(type, 'x', library).type).toBe(type);
  });

  test.each([
    ['img-1', { type: 'splash', title: 'T img-1', imageId: 'img-1', color: '#111827' }],
    ['vid-2', { type: 'video', title: 'T vid-2', mediaId: 'vid-2', loop: true }],
    ['aud-1', { type: 'music', title: 'T aud-1', mediaId: 'aud-1', loop: true }],
  ])("the media library's use of %s", (id, block) => {
    const source = library.media.find((m) => m.id === id)!;
    expect(blockFromMediaItem(source, 'blk-2')).toEqual({ id: 'blk-2', ...block });
  });

  test('the games panel and the chat panel', () => {
    expect(gameBlockFor({ gameId: 'g.one', title: 'Квиз' }, 'b')).toEqual({
      type: 'game',
      id: 'b',
      title: 'Квиз',
      gameId: 'g.one',
    });
    expect(chatBlockFor({ id: 17, publicCode: 'AB12' }, 'c')).toEqual({
      type: 'chat',
      id: 'c',
      title: 'Чат #17',
      chatSessionId: 17,
      publicCode: 'AB12',
    });
  });

  test('a new program', () => {
    expect(newProgram(1700000000000)).toEqual({
      id: 'show-1700000000000',
      title: 'Моя программа',
      version: 1,
      defaults: { transitionDurationMs: 500 },
      blocks: [],
    });
  });
});

describe('block ids', () => {
  test('carry the time and a six-character base-36 tail', () => {
    expect(newBlockId(1700000000000, () => 0)).toBe('blk-1700000000000-000000');
    expect(newBlockId(1700000000000, () => 0.999999999)).toMatch(/^blk-1700000000000-[0-9a-z]{6}$/);
  });

  test('two blocks made in one millisecond differ', () => {
    const ids = new Set(Array.from({ length: 200 }, () => newBlockId(1700000000000)));
    expect(ids.size).toBe(200);
  });
});
