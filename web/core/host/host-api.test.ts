import { describe, expect, test, vi } from 'vitest';
import { createHostApi, type HostApi } from './host-api';
import type { DialogAnswer, OpenDialogOptions } from './file-dialog';

type Call = [keyof HostApi, unknown[]];

const ONLY = ' (Linux)';
const webModeCases: [keyof HostApi, unknown[], string][] = [
  ['verifySha256', ['/p.tvpk', 'ab'], 'Проверка пакета доступна только в desktop-приложении'],
  ['installGame', ['/p.tvpk'], 'Установка пакета доступна только в desktop-приложении'],
  ['installDownloadedPackage', ['AAAA'], 'Установка пакета доступна только в desktop-приложении'],
  ['installFromStore', ['g', 'https://s/api/v1', 't'], 'Установка пакета доступна только в desktop-приложении'],
  ['cancelStoreInstall', [], 'Установка пакета доступна только в desktop-приложении'],
  ['listInstalledGames', [], 'Список установленных игр доступен только в desktop-приложении'],
  ['uninstallGame', ['g'], 'Удаление пакета доступно только в desktop-приложении'],
  ['openStageWindow', [], 'Окно сцены доступно только в desktop-приложении'],
  ['closeStageWindow', [], 'Окно сцены доступно только в desktop-приложении'],
  ['isStageOpen', [], 'Окно сцены доступно только в desktop-приложении'],
  ['reloadStageWindow', [], 'Окно сцены доступно только в desktop-приложении'],
  ['endHungStagePage', [], 'Окно сцены доступно только в desktop-приложении'],
  ['pickAndInstallTvpk', [], 'Установка .tvpk доступна только в desktop-приложении'],
  ['pickMediaFiles', [], 'Выбор медиафайлов доступен только в desktop-приложении'],
  ['pickAudioFiles', [], 'Выбор аудиофайлов доступен только в desktop-приложении'],
  ['importMedia', ['/a.mp4'], 'Импорт медиа доступен только в desktop-приложении'],
  ['machineInfo', [], 'Сведения о машине от хоста доступны только в desktop-приложении'],
  ['storedProgram', [], 'Копия программы на диске доступна только в desktop-приложении'],
  ['notePageStorage', [true], 'Копия программы на диске доступна только в desktop-приложении'],
  ['storageRepairs', [], 'Проверка хранилища доступна только в desktop-приложении'],
];

function call(api: HostApi, [method, args]: Call): Promise<unknown> {
  return (api[method] as (...a: unknown[]) => Promise<unknown>)(...args);
}

describe('outside the desktop host', () => {
  const invoke = vi.fn();
  const openDialog = vi.fn();
  const api = createHostApi({ isDesktop: () => false, invoke, openDialog });

  test.each(webModeCases)('%s fails with its message and reaches no host', async (method, args, message) => {
    await expect(call(api, [method, args])).rejects.toThrow(message + ONLY);
    expect(invoke).not.toHaveBeenCalled();
    expect(openDialog).not.toHaveBeenCalled();
  });

  test('every method has a stub', () => {
    expect(Object.keys(api).sort()).toEqual(webModeCases.map(([m]) => m).sort());
  });
});

describe('inside the desktop host', () => {
  const commandCases: [Call, string, Record<string, unknown>][] = [
    [['verifySha256', ['/p.tvpk', 'ab']], 'verify_package_sha256', { path: '/p.tvpk', expectedHex: 'ab' }],
    [['installGame', ['/p.tvpk']], 'install_game', { pkgPath: '/p.tvpk' }],
    [['installDownloadedPackage', ['AAAA']], 'install_downloaded_package', { dataB64: 'AAAA' }],
    [
      ['installFromStore', ['g', 'https://s/api/v1', 't']],
      'install_from_store',
      { gameId: 'g', apiBase: 'https://s/api/v1', token: 't' },
    ],
    [['cancelStoreInstall', []], 'cancel_store_install', {}],
    [['listInstalledGames', []], 'list_installed_games', {}],
    [['uninstallGame', ['g']], 'uninstall_game', { gameId: 'g' }],
    [['openStageWindow', []], 'open_stage_window', {}],
    [['closeStageWindow', []], 'close_stage_window', {}],
    [['isStageOpen', []], 'is_stage_open', {}],
    [['reloadStageWindow', []], 'reload_stage_window', {}],
    [['importMedia', ['/a.mp4']], 'import_media', { sourcePath: '/a.mp4' }],
    [['machineInfo', []], 'machine_info', {}],
    [['storedProgram', []], 'stored_program', {}],
    [['notePageStorage', [false]], 'page_storage_held', { holds: false }],
    [['storageRepairs', []], 'storage_repairs', {}],
  ];

  test.each(commandCases)(
    '%j calls %s with its arguments and settles with the answer',
    async (method, command, args) => {
      const invoke = vi.fn().mockResolvedValue('answer');
      const api = createHostApi({ isDesktop: () => true, invoke });
      await expect(call(api, method)).resolves.toBe('answer');
      expect(invoke).toHaveBeenCalledWith(command, args);
    },
  );

  test.each([
    [{ outcome: 'ended' }, 'ended'],
    [{ outcome: 'spent' }, 'spent'],
    [{ outcome: 'closed' }, 'closed'],
    [{ outcome: 'asleep' }, 'unknown'],
    [{ outcome: 1 }, 'unknown'],
    [null, 'unknown'],
    ['busy', 'unknown'],
  ])('the answer %j to ending a hung stage page reads as %s', async (answer, outcome) => {
    const invoke = vi.fn().mockResolvedValue(answer);
    await expect(createHostApi({ isDesktop: () => true, invoke }).endHungStagePage()).resolves.toBe(outcome);
    expect(invoke).toHaveBeenCalledWith('end_hung_stage_page', {});
  });

  test('installing or removing a game makes the page forget what it read of that game', async () => {
    const invoke = vi.fn(async (command: string) =>
      command === 'uninstall_game' ? null : { game_id: 'com.tarvelo.quiz', package_version: '2', package_path: '/d' },
    );
    const onGameChanged = vi.fn();
    const api = createHostApi({ isDesktop: () => true, invoke: invoke as never, onGameChanged });
    await api.installGame('/p.tvpk');
    await api.installDownloadedPackage('AAAA');
    await api.installFromStore('com.tarvelo.quiz', 'https://s/api/v1', 't');
    await api.uninstallGame('com.tarvelo.old');
    expect(onGameChanged.mock.calls).toEqual([
      ['com.tarvelo.quiz'],
      ['com.tarvelo.quiz'],
      ['com.tarvelo.quiz'],
      ['com.tarvelo.old'],
    ]);
  });

  test('a failed installation forgets nothing', async () => {
    const onGameChanged = vi.fn();
    const api = createHostApi({
      isDesktop: () => true,
      invoke: vi.fn().mockRejectedValue('Пакет повреждён'),
      onGameChanged,
    });
    await expect(api.installGame('/p.tvpk')).rejects.toThrow('Пакет повреждён');
    expect(onGameChanged).not.toHaveBeenCalled();
  });

  test("a host failure carries the host's text", async () => {
    const invoke = vi.fn().mockRejectedValue('Доступ запрещён: операция доступна только окну оператора');
    const api = createHostApi({ isDesktop: () => true, invoke });
    await expect(api.listInstalledGames()).rejects.toThrow('Доступ запрещён: операция доступна только окну оператора');
  });

  test('without a command interface the call fails naming it, for packages and dialogs alike', async () => {
    const api = createHostApi({ isDesktop: () => true });
    await expect(api.installGame('/p.tvpk')).rejects.toThrow(
      /__TARVELO_HOST__\.invoke.* — операции с пакетом недоступны$/,
    );
    await expect(api.pickAndInstallTvpk()).rejects.toThrow('Плагин диалога не установлен — выбор .tvpk недоступен');
    await expect(api.pickMediaFiles()).rejects.toThrow('Плагин диалога не установлен — выбор медиафайлов недоступен');
    await expect(api.pickAudioFiles()).rejects.toThrow('Плагин диалога не установлен — выбор аудиофайлов недоступен');
  });
});

describe('file pickers', () => {
  function picker(answer: DialogAnswer) {
    const invoke = vi.fn().mockResolvedValue({ game_id: 'g', package_version: '1', package_path: '/d/g/1' });
    const openDialog = vi.fn(async (_: OpenDialogOptions) => answer);
    return { api: createHostApi({ isDesktop: () => true, invoke, openDialog }), invoke, openDialog };
  }

  test('cancelling the package dialog gives null and installs nothing', async () => {
    const { api, invoke } = picker(null);
    await expect(api.pickAndInstallTvpk()).resolves.toBeNull();
    expect(invoke).not.toHaveBeenCalled();
  });

  test('the first of several chosen packages is installed', async () => {
    const { api, invoke, openDialog } = picker(['/a.tvpk', '/b.tvpk']);
    await expect(api.pickAndInstallTvpk()).resolves.toMatchObject({ game_id: 'g' });
    expect(invoke).toHaveBeenCalledWith('install_game', { pkgPath: '/a.tvpk' });
    expect(openDialog.mock.calls[0]![0]).toMatchObject({
      multiple: false,
      filters: [{ name: 'Tarvelo Game Package', extensions: ['tvpk'] }],
    });
  });

  test.each<[DialogAnswer, string[] | null]>([
    [null, null],
    ['/one.mp3', ['/one.mp3']],
    [
      ['/a.mp3', '/b.wav'],
      ['/a.mp3', '/b.wav'],
    ],
  ])('a media or audio answer %j gives %j', async (answer, paths) => {
    const { api } = picker(answer);
    await expect(api.pickMediaFiles()).resolves.toEqual(paths);
    await expect(api.pickAudioFiles()).resolves.toEqual(paths);
  });

  test('the media dialog offers images, video and music in that order, several at once', async () => {
    const { api, openDialog } = picker(null);
    await api.pickMediaFiles();
    const options = openDialog.mock.calls[0]![0];
    expect(options.multiple).toBe(true);
    expect(options.filters.map((f) => [f.name, f.extensions.join(' ')])).toEqual([
      ['Изображения', 'png jpg jpeg gif webp bmp svg'],
      ['Видео', 'mp4 webm mov avi mkv'],
      ['Музыка', 'mp3 wav ogg oga m4a flac aac'],
    ]);
  });

  test('without a dialog of its own the wrapper asks the host command', async () => {
    const invoke = vi.fn().mockResolvedValue('/x.mp3');
    await expect(createHostApi({ isDesktop: () => true, invoke }).pickAudioFiles()).resolves.toEqual(['/x.mp3']);
    expect(invoke.mock.calls[0]![0]).toBe('dialog_open');
    expect(invoke.mock.calls[0]![1]).toMatchObject({ multiple: true, filters: [{ name: 'Музыка' }] });
  });
});

describe('isDesktopHost', () => {
  test('reads the injected object afresh at every call', async () => {
    const { isDesktopHost } = await import('./host-api');
    const global = globalThis as { __TARVELO_HOST__?: unknown };
    expect(isDesktopHost()).toBe(false);
    global.__TARVELO_HOST__ = { invoke: vi.fn() };
    try {
      expect(isDesktopHost()).toBe(true);
    } finally {
      delete global.__TARVELO_HOST__;
    }
    expect(isDesktopHost()).toBe(false);
  });
});
