import { hostBridge, type HostEventMessage } from './bridge';
import { commandCaller, isDesktopHost, missingInterface, type CommandFunction } from './host-commands';

/** What the host's update facility offers: the newer release and the running one. */
export interface UpdateOffer {
  version: string;
  currentVersion: string;
  /** The release's notes, empty when it has none. */
  body: string;
  date: string;
}

/** One report of a download under way, as the facility sends it. */
export type UpdateProgress =
  { event: 'Started'; contentLength?: number } | { event: 'Progress'; chunkLength: number } | { event: 'Finished' };

export interface UpdaterApi {
  /** The offer, or null when the running version is the newest; fails after `CHECK_LIMIT_MS`. */
  check(): Promise<UpdateOffer | null>;
  /** Downloads, verifies and installs the offer of `version`, reporting each step of the download. */
  downloadAndInstall(version: string, onProgress: (progress: UpdateProgress) => void): Promise<void>;
  /** Lets go of what the last check may hold. */
  release(): Promise<void>;
  /** Starts the installed program anew. */
  restart(): Promise<void>;
}

export type ListenFunction = (event: string, callback: (message: HostEventMessage) => void) => () => void;

export interface UpdaterApiOptions {
  isDesktop?: () => boolean;
  invoke?: CommandFunction;
  listen?: ListenFunction;
  checkLimitMs?: number;
}

export const CHECK_LIMIT_MS = 30000;
export const PROGRESS_EVENT = 'updater://progress';

const WEB_MODE = 'Обновление приложения доступно только в desktop-приложении (Linux)';

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const text = (value: unknown) => (typeof value === 'string' ? value : '');
const length = (value: unknown) =>
  typeof value === 'number' && Number.isFinite(value) && value >= 0 ? value : undefined;

/** The host's answer read field by field: an offer without a version is no offer the page can show. */
export function readUpdateOffer(answer: unknown): UpdateOffer | null {
  if (answer === null || answer === undefined) return null;
  if (!isRecord(answer) || typeof answer.version !== 'string' || answer.version.trim() === '') {
    throw new Error('Непонятный ответ проверки обновлений');
  }
  return {
    version: answer.version,
    currentVersion: text(answer.currentVersion),
    body: text(answer.body),
    date: text(answer.date),
  };
}

/** One progress payload, or null for one the page does not know. */
export function readUpdateProgress(payload: unknown): UpdateProgress | null {
  if (!isRecord(payload)) return null;
  const data = isRecord(payload.data) ? payload.data : {};
  switch (payload.event) {
    case 'Started': {
      const total = length(data.contentLength);
      return total === undefined ? { event: 'Started' } : { event: 'Started', contentLength: total };
    }
    case 'Progress': {
      const chunk = length(data.chunkLength);
      return chunk === undefined ? null : { event: 'Progress', chunkLength: chunk };
    }
    case 'Finished':
      return { event: 'Finished' };
    default:
      return null;
  }
}

function withLimit<T>(promise: Promise<T>, limitMs: number): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<never>((_, reject) => {
    timer = setTimeout(
      () => reject(new Error(`сервер обновлений не отвечает (нет ответа за ${Math.round(limitMs / 1000)} с)`)),
      limitMs,
    );
  });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}

function hostListen(): ListenFunction {
  return (event, callback) => {
    const bridge = hostBridge();
    if (!bridge) throw new Error(missingInterface('ход обновления не виден'));
    return bridge.listen(event, callback);
  };
}

function desktopUpdaterApi(options: UpdaterApiOptions): UpdaterApi {
  const call = commandCaller(options.invoke, missingInterface('обновление недоступно'));
  const listen = options.listen ?? hostListen();
  const limitMs = options.checkLimitMs ?? CHECK_LIMIT_MS;
  return {
    check: async () => readUpdateOffer(await withLimit(call<unknown>('updater_check', {}), limitMs)),
    async downloadAndInstall(version, onProgress) {
      const stop = listen(PROGRESS_EVENT, (message) => {
        const progress = readUpdateProgress(message.payload);
        if (progress) onProgress(progress);
      });
      try {
        await call<void>('updater_download_and_install', { version });
      } finally {
        stop();
      }
    },
    release: () => call<void>('updater_release', {}),
    restart: () => call<void>('process_restart', {}),
  };
}

function webModeUpdaterApi(): UpdaterApi {
  const refuse = () => Promise.reject(new Error(WEB_MODE));
  return { check: refuse, downloadAndInstall: refuse, release: refuse, restart: refuse };
}

export function createUpdaterApi(options: UpdaterApiOptions = {}): UpdaterApi {
  return (options.isDesktop ?? isDesktopHost)() ? desktopUpdaterApi(options) : webModeUpdaterApi();
}
