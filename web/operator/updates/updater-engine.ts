import type { UpdateOffer, UpdateProgress, UpdaterApi } from '../../core/host/updater-api';
import { mergeReleases, type ChangelogRelease, type UpdateInfo } from './changelog';

export type UpdatePhase = 'idle' | 'downloading' | 'installing' | 'ready' | 'error';

export interface UpdaterState {
  available: UpdateInfo | null;
  checking: boolean;
  modalOpen: boolean;
  phase: UpdatePhase;
  /** 0..100, may be fractional. */
  percent: number;
  downloaded: number;
  total: number;
  error: string;
  notice: string;
  /** When the last successful check ended; 0 before the first. */
  lastChecked: number;
}

export function initialUpdaterState(): UpdaterState {
  return {
    available: null,
    checking: false,
    modalOpen: false,
    phase: 'idle',
    percent: 0,
    downloaded: 0,
    total: 0,
    error: '',
    notice: '',
    lastChecked: 0,
  };
}

export const FIRST_CHECK_MS = 4000;
export const CHECK_EVERY_MS = 1800000;
export const REFRESH_AFTER_MS = 600000;
export const DEBOUNCE_MS = 60000;
export const NOTICE_MS = 6000;

const PERMISSION_WORDS = ['read-only', 'readonly', 'not permitted', 'permission denied', 'operation not permitted'];
const PERMISSION_HINT =
  '. Похоже, программа запущена не из папки «Программы» — переместите Tarvelo туда и повторите обновление.';

/** An installation error as the operator reads it: a refusal to write gets the hint where to move the program. */
export function installErrorText(message: string): string {
  const lower = message.toLowerCase();
  return PERMISSION_WORDS.some((word) => lower.includes(word)) ? message + PERMISSION_HINT : message;
}

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

export interface UpdaterDeps {
  /** The record the engine keeps up to date; the page hands in a reactive one. */
  state: UpdaterState;
  api: UpdaterApi;
  isDesktop: boolean;
  now(): number;
  changelog(): Promise<ChangelogRelease[]>;
  userAgent: string;
  /** Calls back when the window gains focus or the page becomes visible again; answers the unsubscribe. */
  watchAttention(callback: () => void): () => void;
}

/** The console's updates: checks on a schedule and on demand, the offer, the download and the restart. */
export function createUpdater(deps: UpdaterDeps) {
  const { state, api } = deps;
  let log: (text: string) => void = () => {};
  let pending: UpdateOffer | null = null;
  let noticeTimer: ReturnType<typeof setTimeout> | undefined;
  let schedule: (() => void) | null = null;

  function notify(text: string): void {
    clearTimeout(noticeTimer);
    state.notice = text;
    noticeTimer = text === '' ? undefined : setTimeout(() => (state.notice = ''), NOTICE_MS);
  }

  async function offerInfo(offer: UpdateOffer): Promise<UpdateInfo> {
    const changelog = await deps.changelog().catch(() => []);
    return {
      version: offer.version,
      currentVersion: offer.currentVersion,
      notes: offer.body,
      releases: mergeReleases(offer, changelog),
    };
  }

  async function found(offer: UpdateOffer, manual: boolean): Promise<void> {
    if (state.available?.version !== offer.version) {
      const info = await offerInfo(offer);
      Object.assign(state, { available: info, phase: 'idle', percent: 0, downloaded: 0, total: 0, error: '' });
    }
    pending = offer;
    log(`Доступно обновление: ${offer.version}`);
    if (manual) notify(`Доступна версия ${offer.version}`);
  }

  function foundNone(manual: boolean): void {
    const hadOffer = state.available !== null;
    state.available = null;
    log('Проверка обновлений: установлена последняя версия');
    if (manual || hadOffer) notify('У вас последняя версия');
  }

  async function checkForUpdates(force = false, manual = false): Promise<void> {
    if (!deps.isDesktop) {
      if (manual) notify('Проверка обновлений доступна в приложении');
      return;
    }
    if (state.checking || state.phase === 'downloading' || state.phase === 'installing') return;
    if (!force && state.lastChecked > 0 && deps.now() - state.lastChecked < DEBOUNCE_MS) return;
    state.checking = true;
    if (manual) notify('');
    try {
      const held = pending;
      pending = null;
      if (held) await api.release().catch(() => {});
      const offer = await api.check();
      if (offer) await found(offer, manual);
      else foundNone(manual);
      state.lastChecked = deps.now();
    } catch (error) {
      if (manual) {
        log(`Не удалось проверить обновления: ${messageOf(error)}`);
        notify('Не удалось проверить обновление');
      }
    } finally {
      state.checking = false;
    }
  }

  function progress(event: UpdateProgress): void {
    if (event.event === 'Started') {
      state.total = event.contentLength ?? 0;
      state.percent = 0;
    } else if (event.event === 'Progress') {
      state.downloaded += event.chunkLength;
      state.percent = state.total > 0 ? Math.min(100, (state.downloaded / state.total) * 100) : 0;
    } else {
      state.total = state.total > 0 ? state.total : state.downloaded;
      state.percent = 100;
    }
    if (state.percent >= 100 && state.phase === 'downloading') state.phase = 'installing';
  }

  async function installUpdate(): Promise<void> {
    if (!state.available || state.phase === 'downloading' || state.phase === 'installing') return;
    Object.assign(state, { error: '', percent: 0, downloaded: 0, total: 0, phase: 'downloading' });
    log(`Начато обновление до ${state.available.version}`);
    try {
      const offer = pending ?? (await api.check());
      if (!offer) throw new Error('Нет доступного обновления');
      pending = offer;
      await api.downloadAndInstall(offer.version, progress);
      // Elsewhere the installer itself starts the program again.
      if (!/windows/i.test(deps.userAgent)) await api.restart();
      Object.assign(state, { phase: 'ready', percent: 100 });
      log('Обновление установлено, перезапуск');
    } catch (error) {
      state.phase = 'error';
      state.error = installErrorText(messageOf(error));
      log(`Ошибка обновления: ${state.error}`);
    }
  }

  function startUpdateSchedule(): void {
    if (!deps.isDesktop || schedule) return;
    const automatic = () => void checkForUpdates(false, false);
    const first = setTimeout(() => void checkForUpdates(true, false), FIRST_CHECK_MS);
    const every = setInterval(automatic, CHECK_EVERY_MS);
    const stopWatching = deps.watchAttention(() => {
      if (deps.now() - state.lastChecked > REFRESH_AFTER_MS) automatic();
    });
    schedule = () => {
      clearTimeout(first);
      clearInterval(every);
      stopWatching();
    };
  }

  function stopUpdateSchedule(): void {
    schedule?.();
    schedule = null;
  }

  return {
    checkForUpdates,
    installUpdate,
    startUpdateSchedule,
    stopUpdateSchedule,
    openUpdateModal: () => void (state.available && (state.modalOpen = true)),
    closeUpdateModal: () => void (state.modalOpen = false),
    setLog: (sink: (text: string) => void) => void (log = sink),
    dispose(): void {
      stopUpdateSchedule();
      clearTimeout(noticeTimer);
    },
  };
}

export type Updater = ReturnType<typeof createUpdater>;

/** The page's focus and visibility, as the schedule listens to them. */
export function pageAttention(callback: () => void): () => void {
  const onVisibility = () => {
    if (document.visibilityState === 'visible') callback();
  };
  window.addEventListener('focus', callback);
  document.addEventListener('visibilitychange', onVisibility);
  return () => {
    window.removeEventListener('focus', callback);
    document.removeEventListener('visibilitychange', onVisibility);
  };
}
