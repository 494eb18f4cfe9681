import { afterEach, describe, expect, test, vi } from 'vitest';
import type { HostEventMessage } from './bridge';
import {
  createUpdaterApi,
  readUpdateOffer,
  readUpdateProgress,
  type ListenFunction,
  type UpdaterApi,
} from './updater-api';

afterEach(() => vi.useRealTimers());

describe('outside the desktop host', () => {
  const invoke = vi.fn();
  const api = createUpdaterApi({ isDesktop: () => false, invoke });
  test.each<[string, (api: UpdaterApi) => Promise<unknown>]>([
    ['check', (a) => a.check()],
    ['downloadAndInstall', (a) => a.downloadAndInstall('1.0.0', () => {})],
    ['release', (a) => a.release()],
    ['restart', (a) => a.restart()],
  ])('%s fails and reaches no host', async (_, run) => {
    await expect(run(api)).rejects.toThrow('Обновление приложения доступно только в desktop-приложении');
    expect(invoke).not.toHaveBeenCalled();
  });
});

describe('inside the desktop host', () => {
  test.each<[string, (a: UpdaterApi) => Promise<unknown>, string, Record<string, unknown>]>([
    ['check', (a) => a.check(), 'updater_check', {}],
    ['release', (a) => a.release(), 'updater_release', {}],
    ['restart', (a) => a.restart(), 'process_restart', {}],
  ])('%s calls %s', async (_, run, command, args) => {
    const invoke = vi.fn().mockResolvedValue(null);
    await run(createUpdaterApi({ isDesktop: () => true, invoke, listen: () => () => {} }));
    expect(invoke).toHaveBeenCalledWith(command, args);
  });

  test('a host error text becomes the failure message', async () => {
    const invoke = vi.fn().mockRejectedValue('нет подключения к сети (Network is unreachable)');
    await expect(createUpdaterApi({ isDesktop: () => true, invoke }).check()).rejects.toThrow(
      'нет подключения к сети (Network is unreachable)',
    );
  });

  test('a check that does not answer within its limit fails', async () => {
    vi.useFakeTimers();
    const invoke = vi.fn(() => new Promise<never>(() => {}));
    const checked = createUpdaterApi({ isDesktop: () => true, invoke }).check();
    const outcome = expect(checked).rejects.toThrow('сервер обновлений не отвечает (нет ответа за 30 с)');
    await vi.advanceTimersByTimeAsync(29999);
    await vi.advanceTimersByTimeAsync(1);
    await outcome;
  });

  test('the download reports the progress events it hears until the command answers, then stops listening', async () => {
    let heard: ((message: HostEventMessage) => void) | null = null;
    const stop = vi.fn();
    const listen: ListenFunction = (event, callback) => {
      expect(event).toBe('updater://progress');
      heard = callback;
      return stop;
    };
    const invoke = vi.fn(async () => {
      for (const payload of [
        { event: 'Started', data: {} },
        { event: 'Progress', data: { chunkLength: 5 } },
        { event: 'Odd' },
        { event: 'Finished' },
      ]) {
        heard!({ event: 'updater://progress', payload });
      }
      throw 'Подпись обновления не совпадает с файлом';
    });
    const seen: unknown[] = [];
    const api = createUpdaterApi({ isDesktop: () => true, invoke, listen });
    await expect(api.downloadAndInstall('0.8.7', (p) => seen.push(p))).rejects.toThrow(
      'Подпись обновления не совпадает с файлом',
    );
    expect(invoke).toHaveBeenCalledWith('updater_download_and_install', { version: '0.8.7' });
    expect(seen).toEqual([{ event: 'Started' }, { event: 'Progress', chunkLength: 5 }, { event: 'Finished' }]);
    expect(stop).toHaveBeenCalledOnce();
  });
});

describe('reading the host', () => {
  test.each<[unknown, unknown]>([
    [null, null],
    [
      { version: '0.8.7', currentVersion: '0.8.6', body: 'x', date: 'd' },
      { version: '0.8.7', currentVersion: '0.8.6', body: 'x', date: 'd' },
    ],
    [
      { version: '0.8.7', body: 5 },
      { version: '0.8.7', currentVersion: '', body: '', date: '' },
    ],
  ])('offer %j reads as %j', (answer, offer) => {
    expect(readUpdateOffer(answer)).toEqual(offer);
  });

  test.each([[{ version: ' ' }], [{ version: 7 }], [[]], ['0.8.7']])('%j is no readable offer', (answer) => {
    expect(() => readUpdateOffer(answer)).toThrow('Непонятный ответ проверки обновлений');
  });

  test.each<[unknown, unknown]>([
    [
      { event: 'Started', data: { contentLength: 10 } },
      { event: 'Started', contentLength: 10 },
    ],
    [{ event: 'Started', data: { contentLength: -1 } }, { event: 'Started' }],
    [{ event: 'Started' }, { event: 'Started' }],
    [
      { event: 'Progress', data: { chunkLength: 3 } },
      { event: 'Progress', chunkLength: 3 },
    ],
    [{ event: 'Progress', data: { chunkLength: 'x' } }, null],
    [{ event: 'Progress', data: { chunkLength: Infinity } }, null],
    [{ event: 'Finished' }, { event: 'Finished' }],
    ['Finished', null],
  ])('progress %j reads as %j', (payload, progress) => {
    expect(readUpdateProgress(payload)).toEqual(progress);
  });
});
