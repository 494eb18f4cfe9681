import { describe, expect, test } from 'vitest';
import type { MediaItem } from '../media/media-types';
import { fakeGameHost, memoryRepositories } from '../repos/testing/memory-ports';
import type { Block, Show } from './model';
import { preflightShow } from './preflight';

const media = (id: string, kind: MediaItem['kind'], path: string, sizeBytes = 0): MediaItem => ({
  id,
  title: id,
  path,
  kind,
  mime: '',
  sizeBytes,
  folderId: null,
});

const stored: MediaItem[] = [
  media('demo-vid', 'video', 'clip.mp4'),
  media('host-vid', 'video', '/home/op/.local/share/t/media/clip.mp4'),
  media('sized-vid', 'video', '/home/op/.local/share/t/media/big.mp4', 5_242_880),
  media('win-vid', 'video', 'C:\\media\\clip.mp4'),
  media('blob-vid', 'video', 'media://blob-vid'),
  media('song', 'audio', '/m/song.mp3'),
  media('pic', 'image', '/m/pic.png'),
];

function repos() {
  const host = fakeGameHost([
    { game_id: 'g.quiz', package_version: '1.2.0', package_path: '/g/g.quiz/1.2.0', title: 'Квиз' },
  ]);
  return memoryRepositories({ media: stored, folders: [] }, host);
}

const show = (blocks: Block[]): Show => ({ id: 's', title: 'S', version: 1, blocks });

describe('preflight', () => {
  test('without a show', async () => {
    expect(await preflightShow(null, repos())).toEqual({ ok: false, warnings: [], errors: ['Шоу не загружено'] });
  });

  test.each<[string, Block, string[], string[]]>([
    [
      'a missing video',
      { type: 'video', id: '1', title: 'B', mediaId: 'x' },
      ['Блок «B»: видео не найдено в медиатеке (x)'],
      [],
    ],
    [
      'a video that is audio',
      { type: 'video', id: '1', title: 'B', mediaId: 'song' },
      ['Блок «B»: «song» не является видеофайлом'],
      [],
    ],
    [
      'a demo video',
      { type: 'video', id: '1', title: 'B', mediaId: 'demo-vid' },
      [],
      ['Блок «B»: видео зарегистрировано без файла (демо-медиатека)'],
    ],
    ['a host-imported video', { type: 'video', id: '1', title: 'B', mediaId: 'host-vid' }, [], []],
    ['a host-imported video with its size', { type: 'video', id: '1', title: 'B', mediaId: 'sized-vid' }, [], []],
    ['a video on a drive letter', { type: 'video', id: '1', title: 'B', mediaId: 'win-vid' }, [], []],
    ['a video in the media database', { type: 'video', id: '1', title: 'B', mediaId: 'blob-vid' }, [], []],
    [
      'a missing track',
      { type: 'music', id: '1', title: 'B', mediaId: 'x' },
      ['Блок «B»: трек не найден в медиатеке (x)'],
      [],
    ],
    [
      'a track that is an image',
      { type: 'music', id: '1', title: 'B', mediaId: 'pic' },
      ['Блок «B»: «pic» не является аудиофайлом'],
      [],
    ],
    [
      'a song missing both',
      { type: 'av', id: '1', title: 'B', audioId: 'a', videoId: 'v' },
      ['Блок «B»: аудио не найдено в медиатеке (a)', 'Блок «B»: видеофон не найден в медиатеке (v)'],
      [],
    ],
    [
      'a song with swapped media',
      { type: 'av', id: '1', title: 'B', audioId: 'host-vid', videoId: 'song' },
      ['Блок «B»: «host-vid» не является аудиофайлом', 'Блок «B»: «song» не является видеофайлом'],
      [],
    ],
    [
      'a game not installed',
      { type: 'game', id: '1', title: 'B', gameId: 'g.none' },
      ['Блок «B»: игра не установлена (g.none)'],
      [],
    ],
    [
      'a game of another version',
      { type: 'game', id: '1', title: 'B', gameId: 'g.quiz', packageVersion: '1.0.0' },
      ['Блок «B»: версия игры 1.2.0 не совпадает с требуемой 1.0.0'],
      [],
    ],
    ['a game without a version', { type: 'game', id: '1', title: 'B', gameId: 'g.quiz' }, [], []],
    ['a splash without an image', { type: 'splash', id: '1', title: 'B', color: '', imageId: '' }, [], []],
    [
      'a splash with a missing image',
      { type: 'splash', id: '1', title: 'B', color: '', imageId: 'x' },
      ['Блок «B»: изображение заставки не найдено в медиатеке (x)'],
      [],
    ],
    [
      'a splash over a song',
      { type: 'splash', id: '1', title: 'B', color: '', imageId: 'song' },
      ['Блок «B»: «song» не является изображением'],
      [],
    ],
    [
      'a chat',
      { type: 'chat', id: '1', title: 'B', chatSessionId: 1, publicCode: 'c' },
      [],
      ['Блок «B»: чат требует подключения к интернету (офлайн-запуск показывает заставку/fallback)'],
    ],
    [
      'a visualizer',
      { type: 'visualizer', id: '1', title: 'B' },
      [],
      ['Блок «B»: анимация реагирует на музыку из DJ-пульта — включите трек, иначе будет тихая заставка'],
    ],
    ['a pause', { type: 'pause', id: '1', label: 'P' }, [], []],
    ['an unknown type', { type: 'hologram', id: '1' } as unknown as Block, [], []],
  ])('%s', async (_name, block, errors, warnings) => {
    expect(await preflightShow(show([block]), repos())).toEqual({ ok: errors.length === 0, errors, warnings });
  });

  // Inside the desktop host a host copy gone from disk would go live on a dark stage: the check says so first.
  test('a block whose file is gone from disk is an error, each file asked after once', async () => {
    const asked: string[] = [];
    const files = {
      missing: async ({ path }: { path: string }) => {
        asked.push(path);
        return path.endsWith('clip.mp4') || path === '/m/song.mp3';
      },
    };
    const result = await preflightShow(
      show([
        { type: 'video', id: '1', title: 'Клип', mediaId: 'host-vid' },
        { type: 'video', id: '2', title: 'Клип снова', mediaId: 'host-vid' },
        { type: 'av', id: '3', title: 'Песня', audioId: 'song', videoId: 'sized-vid' },
        { type: 'splash', id: '4', title: 'Фото', color: '', imageId: 'pic' },
        { type: 'music', id: '5', title: 'Не та', mediaId: 'host-vid' },
      ]),
      repos(),
      files,
    );
    expect(result.errors).toEqual([
      'Блок «Клип»: файл не найден на диске (/home/op/.local/share/t/media/clip.mp4)',
      'Блок «Клип снова»: файл не найден на диске (/home/op/.local/share/t/media/clip.mp4)',
      'Блок «Песня»: файл не найден на диске (/m/song.mp3)',
      'Блок «Не та»: «host-vid» не является аудиофайлом',
    ]);
    expect(asked.sort()).toEqual([
      '/home/op/.local/share/t/media/big.mp4',
      '/home/op/.local/share/t/media/clip.mp4',
      '/m/pic.png',
      '/m/song.mp3',
    ]);
  });

  test('a file question that fails is no error', async () => {
    const files = { missing: () => Promise.reject(new Error('нет связи')) };
    const result = await preflightShow(
      show([{ type: 'video', id: '1', title: 'B', mediaId: 'host-vid' }]),
      repos(),
      files,
    );
    expect(result).toEqual({ ok: true, errors: [], warnings: [] });
  });

  test('messages follow program order', async () => {
    const result = await preflightShow(
      show([
        { type: 'chat', id: '1', title: 'Первый', chatSessionId: 1, publicCode: 'c' },
        { type: 'video', id: '2', title: 'Второй', mediaId: 'x' },
        { type: 'music', id: '3', title: 'Третий', mediaId: 'y' },
        { type: 'visualizer', id: '4', title: 'Четвёртый' },
      ]),
      repos(),
    );
    expect(result.errors.map((e) => e.slice(0, 12))).toEqual(['Блок «Второй', 'Блок «Третий']);
    expect(result.warnings.map((w) => w.slice(0, 12))).toEqual(['Блок «Первый', 'Блок «Четвёр']);
  });
});
