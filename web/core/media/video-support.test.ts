import { describe, expect, it, vi } from 'vitest';
import { diagnoseVideoError, diagnoseVideoFailure, type FailedMedia } from './video-support';

function element(code: number | null, src: string, message = '', attr: string | null = null): FailedMedia {
  return {
    error: code === null ? null : { code, message },
    currentSrc: src,
    getAttribute: () => attr,
  };
}

describe('diagnoseVideoError', () => {
  it('speaks of this system only', () => {
    for (const src of ['/a.mov', '/a.mp4', '/a'])
      expect(diagnoseVideoError(element(4, src)).hint).not.toMatch(/Windows|macOS/);
  });

  it.each([
    [1, 'воспроизведение прервано'],
    [2, 'ошибка чтения файла'],
    [3, 'ошибка декодирования (файл повреждён или кодек не поддерживается)'],
    [4, 'формат или кодек не поддерживается'],
    [9, 'неизвестная ошибка'],
  ])('code %d reads %s', (code, label) => {
    expect(diagnoseVideoError(element(code, '/media/a.mp4')).codeLabel).toBe(label);
  });

  it.each([
    [
      'http://127.0.0.1:5/s/media/Свадьба.MOV?t=1',
      'Файл «Свадьба.MOV» в контейнере .mov — внутри часто кодек, для которого в GStreamer нет декодера (через GStreamer видео играет WebKitGTK). Перекодируйте видео в MP4 (H.264 + AAC).',
    ],
    [
      '/media/%D0%B8%D0%BD%D1%82%D1%80%D0%BE.mp4#t=3',
      'Файл «интро.mp4» не удалось воспроизвести. Скорее всего, для кодека внутри нет декодера GStreamer (нужен пакет gstreamer1.0-libav) — установите его или перекодируйте в MP4 (H.264 + AAC).',
    ],
    [
      'C:\\Users\\me\\clip.webm',
      'Файл «clip.webm» не удалось воспроизвести. Скорее всего, для кодека внутри нет декодера GStreamer (нужен пакет gstreamer1.0-libav) — установите его или перекодируйте в MP4 (H.264 + AAC).',
    ],
    [
      '/media/clip',
      'Файл «clip» не удалось воспроизвести. Используйте MP4 (H.264 + AAC) — этот формат WebKitGTK в Linux воспроизводит через GStreamer.',
    ],
    [
      '/media/bad%E0.mkv',
      'Файл «/media/bad%E0.mkv» в контейнере .mkv — внутри часто кодек, для которого в GStreamer нет декодера (через GStreamer видео играет WebKitGTK). Перекодируйте видео в MP4 (H.264 + AAC).',
    ],
    [
      '/media/folder/',
      'Файл «/media/folder/» не удалось воспроизвести. Используйте MP4 (H.264 + AAC) — этот формат WebKitGTK в Linux воспроизводит через GStreamer.',
    ],
  ])('%s', (src, hint) => {
    expect(diagnoseVideoError(element(4, src)).hint).toBe(hint);
  });

  it('without an error reports code 0; without a current source it reads the attribute', () => {
    expect(diagnoseVideoError(element(null, '', '', 'vid.avi'))).toEqual({
      code: 0,
      codeLabel: 'неизвестная ошибка',
      hint: 'Файл «vid.avi» в контейнере .avi — внутри часто кодек, для которого в GStreamer нет декодера (через GStreamer видео играет WebKitGTK). Перекодируйте видео в MP4 (H.264 + AAC).',
      message: '',
    });
    expect(diagnoseVideoError(element(3, '/a.mp4', 'DEMUXER_ERROR')).message).toBe('DEMUXER_ERROR');
  });
});

describe('a video that fails', () => {
  const server = vi.fn(async (url: RequestInfo | URL) => {
    const gone = String(url).includes('gone') || String(url).includes('%D0%BD%D0%B5%D1%82');
    return new Response(null, { status: gone ? 404 : 200 });
  });

  // A file gone from disk fails as a format the engine cannot play: the decoder is not to blame.
  it.each([
    ['http://127.0.0.1:5/k/file/data/media/gone.mp4', 'Файл не найден: /data/media/gone.mp4'],
    [
      'http://127.0.0.1:5/k/file/data/media/%D0%BD%D0%B5%D1%82%20%D0%BA%D0%BB%D0%B8%D0%BF%D0%B0.mp4',
      'Файл не найден: /data/media/нет клипа.mp4',
    ],
    ['/media/gone.mp4', 'Файл не найден: gone.mp4'],
    ['media://media-4', 'Файл не найден: media://media-4'],
    ['http://127.0.0.1:5/k/file/data/media/clip.mp4', expect.stringContaining('нет декодера GStreamer')],
    ['blob:tarvelo://localhost/1', expect.stringContaining('не удалось воспроизвести')],
  ])('%s is told as %s', async (src, hint) => {
    const info = await diagnoseVideoFailure(element(4, src), server as unknown as typeof fetch);
    expect(info).toEqual({ code: 4, codeLabel: 'формат или кодек не поддерживается', hint, message: '' });
  });

  it('a server that does not answer the question leaves the usual hint', async () => {
    const failing = vi.fn(async () => Promise.reject(new TypeError('Load failed'))) as unknown as typeof fetch;
    expect((await diagnoseVideoFailure(element(4, '/media/gone.mp4'), failing)).hint).toContain('не удалось');
  });
});
