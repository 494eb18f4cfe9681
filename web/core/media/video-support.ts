/** Why a video did not play, in words the operator can act on. Loaded only once a video fails. */
export interface VideoErrorInfo {
  code: number;
  codeLabel: string;
  hint: string;
  message: string;
}

const CODE_LABELS: Record<number, string> = {
  1: 'воспроизведение прервано',
  2: 'ошибка чтения файла',
  3: 'ошибка декодирования (файл повреждён или кодек не поддерживается)',
  4: 'формат или кодек не поддерживается',
};

const RISKY_CONTAINERS = ['mov', 'mkv', 'avi', 'wmv', 'flv'];
const USUAL_CONTAINERS = ['mp4', 'm4v', 'webm', 'ogv'];

export interface FailedMedia {
  readonly error: { code: number; message?: string } | null;
  readonly currentSrc?: string;
  getAttribute(name: string): string | null;
}

export function fileNameOf(address: string): string {
  const bare = address.split(/[?#]/, 1)[0];
  let decoded: string;
  try {
    decoded = decodeURIComponent(bare);
  } catch {
    return address;
  }
  const last = decoded.split(/[/\\]/).pop() ?? '';
  return last === '' ? decoded : last;
}

export function hintFor(name: string): string {
  const dot = name.lastIndexOf('.');
  const ext = dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
  if (RISKY_CONTAINERS.includes(ext)) {
    return `Файл «${name}» в контейнере .${ext} — внутри часто кодек, для которого в GStreamer нет декодера (через GStreamer видео играет WebKitGTK). Перекодируйте видео в MP4 (H.264 + AAC).`;
  }
  if (USUAL_CONTAINERS.includes(ext)) {
    return `Файл «${name}» не удалось воспроизвести. Скорее всего, для кодека внутри нет декодера GStreamer (нужен пакет gstreamer1.0-libav) — установите его или перекодируйте в MP4 (H.264 + AAC).`;
  }
  return `Файл «${name}» не удалось воспроизвести. Используйте MP4 (H.264 + AAC) — этот формат WebKitGTK в Linux воспроизводит через GStreamer.`;
}

export function diagnoseVideoError(element: FailedMedia): VideoErrorInfo {
  const code = element.error?.code ?? 0;
  const address = element.currentSrc || element.getAttribute('src') || '';
  return {
    code,
    codeLabel: CODE_LABELS[code] ?? 'неизвестная ошибка',
    hint: hintFor(fileNameOf(address)),
    message: element.error?.message || '',
  };
}
