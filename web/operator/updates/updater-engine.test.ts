import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { UpdateOffer, UpdateProgress, UpdaterApi } from '../../core/host/updater-api';
import type { ChangelogRelease } from './changelog';
import { createUpdater, initialUpdaterState, installErrorText, type UpdaterDeps } from './updater-engine';

const FIRST_CHECK = 4000;
const offer = (version: string, body = '- заметка'): UpdateOffer => ({
  version,
  currentVersion: '0.8.6',
  body,
  date: '',
});

interface Harness {
  updater: ReturnType<typeof createUpdater>;
  state: ReturnType<typeof initialUpdaterState>;
  api: {
    check: ReturnType<typeof vi.fn>;
    downloadAndInstall: ReturnType<typeof vi.fn>;
    release: ReturnType<typeof vi.fn>;
    restart: ReturnType<typeof vi.fn>;
  };
  lines: string[];
  attention(): void;
  watchers: number;
}

function harness(
  options: Partial<UpdaterDeps> & { offers?: (UpdateOffer | null)[]; releases?: ChangelogRelease[] } = {},
): Harness {
  const { offers: offered = [], releases = [], ...deps } = options;
  const offers = [...offered];
  const state = initialUpdaterState();
  const api = {
    check: vi.fn(async () => (offers.length > 1 ? offers.shift()! : (offers[0] ?? null))),
    downloadAndInstall: vi.fn(async (_: string, onProgress: (p: UpdateProgress) => void) => {
      onProgress({ event: 'Started', contentLength: 100 });
      onProgress({ event: 'Progress', chunkLength: 100 });
      onProgress({ event: 'Finished' });
    }),
    release: vi.fn(async () => {}),
    restart: vi.fn(async () => {}),
  };
  const callbacks = new Set<() => void>();
  const updater = createUpdater({
    state,
    api: api as unknown as UpdaterApi,
    isDesktop: true,
    now: () => Date.now(),
    changelog: async () => releases,
    userAgent: 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15',
    watchAttention(callback) {
      callbacks.add(callback);
      return () => callbacks.delete(callback);
    },
    ...deps,
  });
  const lines: string[] = [];
  updater.setLog((text) => lines.push(text));
  return {
    updater,
    state,
    api,
    lines,
    attention: () => [...callbacks].forEach((callback) => callback()),
    get watchers() {
      return callbacks.size;
    },
  };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date('2026-12-14T12:00:00Z'));
});
afterEach(() => vi.useRealTimers());

describe('the schedule', () => {
  test('the first check runs 4 s after the start, then one every 30 minutes', async () => {
    const h = harness();
    h.updater.startUpdateSchedule();
    await vi.advanceTimersByTimeAsync(3999);
    expect(h.api.check).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(h.api.check).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1800000 - 4000 - 1);
    expect(h.api.check).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(h.api.check).toHaveBeenCalledTimes(2);
  });

  test('focus or visibility checks only when the last check is over 10 minutes old', async () => {
    const h = harness();
    h.updater.startUpdateSchedule();
    h.attention();
    await vi.advanceTimersByTimeAsync(0);
    expect(h.api.check).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(FIRST_CHECK);
    expect(h.api.check).toHaveBeenCalledTimes(2);
    h.attention();
    await vi.advanceTimersByTimeAsync(600000);
    h.attention();
    await vi.advanceTimersByTimeAsync(0);
    expect(h.api.check).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(1);
    h.attention();
    await vi.advanceTimersByTimeAsync(0);
    expect(h.api.check).toHaveBeenCalledTimes(3);
  });

  test('a failed automatic check leaves the state and lets the next focus retry', async () => {
    const h = harness({ offers: [offer('0.8.7')] });
    await h.updater.checkForUpdates(true, false);
    const before = { ...h.state };
    h.api.check.mockRejectedValueOnce(new Error('нет сети'));
    await vi.advanceTimersByTimeAsync(600001);
    h.updater.startUpdateSchedule();
    h.attention();
    await vi.advanceTimersByTimeAsync(0);
    expect(h.state).toEqual(before);
    expect(h.lines).toEqual(['Доступно обновление: 0.8.7']);
    h.attention();
    await vi.advanceTimersByTimeAsync(0);
    expect(h.api.check).toHaveBeenCalledTimes(3);
  });

  test('stopping ends the timers and the listeners; starting twice starts one schedule', async () => {
    const h = harness();
    h.updater.startUpdateSchedule();
    h.updater.startUpdateSchedule();
    expect(h.watchers).toBe(1);
    h.updater.stopUpdateSchedule();
    expect(h.watchers).toBe(0);
    await vi.advanceTimersByTimeAsync(1800000 * 2);
    expect(h.api.check).not.toHaveBeenCalled();
  });

  test('outside the desktop host nothing is scheduled and a manual check only says where it works', async () => {
    const h = harness({ isDesktop: false });
    h.updater.startUpdateSchedule();
    expect(h.watchers).toBe(0);
    await h.updater.checkForUpdates(true, true);
    expect(h.api.check).not.toHaveBeenCalled();
    expect(h.state.notice).toBe('Проверка обновлений доступна в приложении');
  });
});

describe('checking', () => {
  test('an automatic check within 60 s of the last one is skipped; a forced one runs', async () => {
    const h = harness();
    await h.updater.checkForUpdates(false, false);
    await vi.advanceTimersByTimeAsync(59999);
    await h.updater.checkForUpdates(false, false);
    expect(h.api.check).toHaveBeenCalledTimes(1);
    await h.updater.checkForUpdates(true, true);
    expect(h.api.check).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(60000);
    await h.updater.checkForUpdates(false, false);
    expect(h.api.check).toHaveBeenCalledTimes(3);
  });

  test('a check while one runs is skipped; checking holds only while it runs', async () => {
    const h = harness();
    let answer: (value: null) => void = () => {};
    h.api.check.mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)));
    const first = h.updater.checkForUpdates(true, true);
    expect(h.state.checking).toBe(true);
    await h.updater.checkForUpdates(true, true);
    expect(h.api.check).toHaveBeenCalledTimes(1);
    answer(null);
    await first;
    expect(h.state.checking).toBe(false);
    expect(h.state.lastChecked).toBe(Date.now());
  });

  test('a found update is offered with its notes, logged, and noticed for 6 s when asked for', async () => {
    const h = harness({ offers: [offer('0.8.7', '- Быстрее\n\n• Исправлено')] });
    await h.updater.checkForUpdates(true, true);
    expect(h.state.available).toEqual({
      version: '0.8.7',
      currentVersion: '0.8.6',
      notes: '- Быстрее\n\n• Исправлено',
      releases: [{ version: '0.8.7', notes: ['Быстрее', 'Исправлено'] }],
    });
    expect(h.lines).toEqual(['Доступно обновление: 0.8.7']);
    expect(h.state.notice).toBe('Доступна версия 0.8.7');
    await vi.advanceTimersByTimeAsync(5999);
    expect(h.state.notice).toBe('Доступна версия 0.8.7');
    await vi.advanceTimersByTimeAsync(1);
    expect(h.state.notice).toBe('');
  });

  test('a newer notice replaces the old one and restarts its time', async () => {
    const h = harness();
    h.api.check.mockRejectedValueOnce(new Error('x'));
    await h.updater.checkForUpdates(true, true);
    await vi.advanceTimersByTimeAsync(4000);
    await h.updater.checkForUpdates(true, true);
    expect(h.state.notice).toBe('У вас последняя версия');
    await vi.advanceTimersByTimeAsync(5999);
    expect(h.state.notice).toBe('У вас последняя версия');
    await vi.advanceTimersByTimeAsync(1);
    expect(h.state.notice).toBe('');
  });

  test('the changelog joins the offer; its failure leaves the offer its own notes', async () => {
    const changelog = [{ version: '0.8.7', notes: ['из истории'] }];
    const withLog = harness({ offers: [offer('0.8.7')], releases: changelog });
    await withLog.updater.checkForUpdates(true, false);
    expect(withLog.state.available?.releases).toEqual(changelog);
    const broken = harness({ offers: [offer('0.8.7')], changelog: () => Promise.reject(new Error('503')) });
    await broken.updater.checkForUpdates(true, false);
    expect(broken.state.available?.releases).toEqual([{ version: '0.8.7', notes: ['заметка'] }]);
  });

  test('the same version found again keeps its phase; another version starts afresh', async () => {
    const h = harness({ offers: [offer('0.8.7'), offer('0.8.7'), offer('0.8.8')] });
    await h.updater.checkForUpdates(true, false);
    h.api.downloadAndInstall.mockRejectedValueOnce(new Error('обрыв'));
    await h.updater.installUpdate();
    await h.updater.checkForUpdates(true, false);
    expect(h.state).toMatchObject({ phase: 'error', error: 'обрыв' });
    await h.updater.checkForUpdates(true, false);
    expect(h.state).toMatchObject({ phase: 'idle', error: '', percent: 0, available: { version: '0.8.8' } });
  });

  test('the pending update is released before every new check', async () => {
    const h = harness({ offers: [offer('0.8.7')] });
    await h.updater.checkForUpdates(true, false);
    expect(h.api.release).not.toHaveBeenCalled();
    h.api.release.mockRejectedValueOnce(new Error('ignored'));
    await h.updater.checkForUpdates(true, false);
    expect(h.api.release).toHaveBeenCalledTimes(1);
    expect(h.state.available?.version).toBe('0.8.7');
  });

  test('none found withdraws the offer and says so, keeping the dialog flag for a later offer', async () => {
    const h = harness({ offers: [offer('0.8.7'), null, offer('0.8.7')] });
    await h.updater.checkForUpdates(true, false);
    h.updater.openUpdateModal();
    await h.updater.checkForUpdates(true, false);
    expect(h.state).toMatchObject({ available: null, modalOpen: true, notice: 'У вас последняя версия' });
    expect(h.lines.at(-1)).toBe('Проверка обновлений: установлена последняя версия');
    await h.updater.checkForUpdates(true, false);
    expect(h.state.available?.version).toBe('0.8.7');
  });

  test.each<[boolean, string, string[]]>([
    [true, 'Не удалось проверить обновление', ['Не удалось проверить обновления: нет сети']],
    [false, '', []],
  ])('a failed check asked for by the operator (%s) notices %j and logs %j', async (manual, notice, lines) => {
    const h = harness();
    h.api.check.mockRejectedValue(new Error('нет сети'));
    await h.updater.checkForUpdates(true, manual);
    expect(h.state).toMatchObject({ notice, checking: false, lastChecked: 0 });
    expect(h.lines).toEqual(lines);
  });

  test('the dialog opens only with an offer', async () => {
    const h = harness({ offers: [offer('0.8.7')] });
    h.updater.openUpdateModal();
    expect(h.state.modalOpen).toBe(false);
    await h.updater.checkForUpdates(true, false);
    h.updater.openUpdateModal();
    expect(h.state.modalOpen).toBe(true);
    h.updater.closeUpdateModal();
    expect(h.state.modalOpen).toBe(false);
  });
});

describe('installing', () => {
  async function offered(options: Parameters<typeof harness>[0] = {}) {
    const h = harness({ offers: [offer('0.8.7')], ...options });
    await h.updater.checkForUpdates(true, false);
    h.lines.length = 0;
    return h;
  }

  test('downloads the pending offer, restarts, and ends ready', async () => {
    const h = await offered();
    await h.updater.installUpdate();
    expect(h.api.check).toHaveBeenCalledTimes(1);
    expect(h.api.downloadAndInstall).toHaveBeenCalledWith('0.8.7', expect.any(Function));
    expect(h.api.restart).toHaveBeenCalledOnce();
    expect(h.state).toMatchObject({ phase: 'ready', percent: 100, downloaded: 100, total: 100 });
    expect(h.lines).toEqual(['Начато обновление до 0.8.7', 'Обновление установлено, перезапуск']);
  });

  test('on Windows the installer restarts the program, not the page', async () => {
    const h = await offered({ userAgent: 'Mozilla/5.0 (WINDOWS NT 10.0)' });
    await h.updater.installUpdate();
    expect(h.api.restart).not.toHaveBeenCalled();
    expect(h.state.phase).toBe('ready');
  });

  test('progress with a known total: percent follows, installing from 100 %', async () => {
    const h = await offered();
    const seen: [string, number, number][] = [];
    h.api.downloadAndInstall.mockImplementationOnce(async (_: string, on: (p: UpdateProgress) => void) => {
      const look = () => seen.push([h.state.phase, h.state.percent, h.state.downloaded]);
      on({ event: 'Started', contentLength: 400 });
      look();
      on({ event: 'Progress', chunkLength: 100 });
      look();
      on({ event: 'Progress', chunkLength: 500 });
      look();
      on({ event: 'Finished' });
      look();
    });
    await h.updater.installUpdate();
    expect(seen).toEqual([
      ['downloading', 0, 0],
      ['downloading', 25, 100],
      ['installing', 100, 600],
      ['installing', 100, 600],
    ]);
    expect(h.state.total).toBe(400);
  });

  test('progress without a total stays at 0 % until finished, then the total is what came', async () => {
    const h = await offered();
    const seen: [string, number, number][] = [];
    h.api.downloadAndInstall.mockImplementationOnce(async (_: string, on: (p: UpdateProgress) => void) => {
      on({ event: 'Started' });
      on({ event: 'Progress', chunkLength: 70 });
      on({ event: 'Progress', chunkLength: 30 });
      seen.push([h.state.phase, h.state.percent, h.state.total]);
      on({ event: 'Finished' });
      seen.push([h.state.phase, h.state.percent, h.state.total]);
    });
    await h.updater.installUpdate();
    expect(seen).toEqual([
      ['downloading', 0, 0],
      ['installing', 100, 100],
    ]);
  });

  test('a failure keeps the offer, shows the error and logs it; the next start begins afresh', async () => {
    const h = await offered();
    h.api.downloadAndInstall.mockImplementationOnce(async (_: string, on: (p: UpdateProgress) => void) => {
      on({ event: 'Started', contentLength: 10 });
      on({ event: 'Progress', chunkLength: 5 });
      throw new Error('Подпись обновления не совпадает с файлом');
    });
    await h.updater.installUpdate();
    expect(h.state).toMatchObject({
      phase: 'error',
      error: 'Подпись обновления не совпадает с файлом',
      available: { version: '0.8.7' },
    });
    expect(h.lines.at(-1)).toBe('Ошибка обновления: Подпись обновления не совпадает с файлом');
    expect(h.api.restart).not.toHaveBeenCalled();
    await h.updater.installUpdate();
    expect(h.state).toMatchObject({ phase: 'ready', error: '', downloaded: 100 });
  });

  test('without a pending offer it asks again; none is an error', async () => {
    const h = await offered();
    await h.updater.checkForUpdates(true, false);
    h.api.check.mockRejectedValueOnce(new Error('x'));
    await h.updater.checkForUpdates(true, false);
    h.api.check.mockResolvedValueOnce(null);
    await h.updater.installUpdate();
    expect(h.state).toMatchObject({ phase: 'error', error: 'Нет доступного обновления' });
    await h.updater.installUpdate();
    expect(h.state.phase).toBe('ready');
  });

  test('a second start while downloading does nothing, and no check runs meanwhile', async () => {
    const h = await offered();
    let finish: () => void = () => {};
    h.api.downloadAndInstall.mockImplementationOnce(() => new Promise<void>((resolve) => (finish = resolve)));
    const first = h.updater.installUpdate();
    await h.updater.installUpdate();
    await h.updater.checkForUpdates(true, true);
    expect(h.api.downloadAndInstall).toHaveBeenCalledTimes(1);
    expect(h.api.check).toHaveBeenCalledTimes(1);
    finish();
    await first;
    expect(h.state.phase).toBe('ready');
  });

  test('nothing starts without an offer', async () => {
    const h = harness();
    await h.updater.installUpdate();
    expect(h.state.phase).toBe('idle');
    expect(h.api.downloadAndInstall).not.toHaveBeenCalled();
  });
});

describe('the hint for a program that may not replace itself', () => {
  const hint =
    '. Похоже, программа запущена не из папки «Программы» — переместите Tarvelo туда и повторите обновление.';
  test.each([
    'Read-only file system',
    'target is READONLY',
    'Operation not permitted',
    'rename: Permission Denied',
    'not permitted here',
  ])('%j gets the hint', (message) => {
    expect(installErrorText(message)).toBe(message + hint);
  });
  test.each(['Подпись обновления не совпадает с файлом', 'permission', 'read only'])('%j does not', (message) => {
    expect(installErrorText(message)).toBe(message);
  });
});
