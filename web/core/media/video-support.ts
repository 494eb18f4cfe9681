import { headOf } from './file-head';
import { MEDIA_SCHEME } from './media-url';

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

/**
 * The file an address names, when the place that serves it says it is gone: the host's file
 * server (its path in the data folder), a demo file, or the page's own data that is no longer
 * stored (its "media://" path, which no address replaced). Null when it is there or cannot be told.
 */
export async function missingFileOf(address: string, fetchImpl: typeof fetch = fetch): Promise<string | null> {
  if (address.startsWith(MEDIA_SCHEME)) return address;
  if (!/^(https?:\/\/|\/)/i.test(address)) return null;
  if ((await headOf(address, fetchImpl))?.status !== 404) return null;
  const bare = address.split(/[?#]/, 1)[0]!;
  // The host's file server names a file by its whole path after its "/file" route.
  const route = bare.indexOf('/file/');
  if (route < 0) return fileNameOf(address);
  try {
    return decodeURIComponent(bare.slice(route + '/file'.length));
  } catch {
    return fileNameOf(address);
  }
}

/**
 * `diagnoseVideoError` with the first question asked first: a file that is gone from disk fails
 * as a format the engine cannot play, and blaming a decoder would send the operator the wrong way.
 */
export async function diagnoseVideoFailure(
  element: FailedMedia,
  fetchImpl: typeof fetch = fetch,
): Promise<VideoErrorInfo> {
  const info = diagnoseVideoError(element);
  const missing = await missingFileOf(element.currentSrc || element.getAttribute('src') || '', fetchImpl);
  return missing === null ? info : { ...info, hint: `Файл не найден: ${missing}` };
}
