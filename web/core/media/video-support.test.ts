import { describe, expect, it } from 'vitest';
import { diagnoseVideoError, type FailedMedia } from './video-support';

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
