import { afterEach, describe, expect, it, vi } from 'vitest';
import { reportVideoError, type ReportableVideo } from './video-error-report';

function video(src: string | null): ReportableVideo {
  return {
    dataset: {},
    getAttribute: () => src,
    error: { code: 4, message: 'MEDIA_ERR_SRC_NOT_SUPPORTED' },
    currentSrc: src ?? '',
  };
}

afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe('video error report', () => {
  it('reports the first error of an element once, with its hint', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const send = vi.fn();
    const el = video('/media/broken.mp4');
    await reportVideoError(el, send);
    await reportVideoError(el, send);
    expect(send.mock.calls).toEqual([
      [
        'tarvelo:mediaError',
        {
          kind: 'video',
          code: 4,
          codeLabel: 'формат или кодек не поддерживается',
          hint: 'Файл «broken.mp4» не удалось воспроизвести. Скорее всего, для кодека внутри нет декодера GStreamer (нужен пакет gstreamer1.0-libav) — установите его или перекодируйте в MP4 (H.264 + AAC).',
        },
      ],
    ]);
    expect(el.dataset.errorReported).toBe('1');
    expect(console.error).toHaveBeenCalledWith(
      '[stage] video error',
      4,
      expect.stringContaining('broken.mp4'),
      'MEDIA_ERR_SRC_NOT_SUPPORTED',
    );
  });

  it('a video whose file is gone from disk says so, not that a decoder is missing', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => new Response(null, { status: 404 })),
    );
    const send = vi.fn();
    await reportVideoError(video('http://127.0.0.1:4100/key/file/data/media/clip.mp4'), send);
    expect(send.mock.calls[0]?.[1]).toMatchObject({ hint: 'Файл не найден: /data/media/clip.mp4' });
    expect(console.error).toHaveBeenCalledWith(
      '[stage] video error',
      4,
      'Файл не найден: /data/media/clip.mp4',
      expect.anything(),
    );
  });

  it.each([[null], ['']])('an element with source %j reports nothing', async (src) => {
    const send = vi.fn();
    await reportVideoError(video(src), send);
    expect(send).not.toHaveBeenCalled();
  });
});
