import { commandCaller, isDesktopHost, missingInterface, type CommandFunction } from './host-commands';
import {
  AUDIO_DIALOG,
  MEDIA_DIALOG,
  OPEN_DIALOG_COMMAND,
  TVPK_DIALOG,
  chosenPath,
  chosenPaths,
  type DialogAnswer,
  type DialogFunction,
  type OpenDialogOptions,
} from './file-dialog';
import {
  hungPageOutcome,
  type HungPageOutcome,
  type InstallResult,
  type InstalledGame,
  type StorageRepair,
} from './host-records';

export { isDesktopHost } from './host-commands';
export type { CommandFunction } from './host-commands';
export type { HungPageOutcome, InstallResult, InstalledGame, StorageRepair } from './host-records';

export interface HostApi {
  verifySha256(path: string, expectedHex: string): Promise<void>;
  installGame(pkgPath: string): Promise<InstallResult>;
  installDownloadedPackage(dataB64: string): Promise<InstallResult>;
  /** The host downloads the chosen game's package from the service itself and installs it. */
  installFromStore(gameId: string, apiBase: string, token: string): Promise<InstallResult>;
  /** Ends the host's store download under way; false when there was none. */
  cancelStoreInstall(): Promise<boolean>;
  listInstalledGames(): Promise<InstalledGame[]>;
  uninstallGame(gameId: string): Promise<void>;
  openStageWindow(): Promise<void>;
  closeStageWindow(): Promise<void>;
  isStageOpen(): Promise<boolean>;
  /** Loads the stage page afresh, also one that hangs, for the operator. */
  reloadStageWindow(): Promise<void>;
  /** Ends a silent stage page and loads it afresh only when its process is blocked, a few times in a while. */
  endHungStagePage(): Promise<HungPageOutcome>;
  pickAndInstallTvpk(): Promise<InstallResult | null>;
  pickMediaFiles(): Promise<string[] | null>;
  importMedia(sourcePath: string): Promise<string>;
  pickAudioFiles(): Promise<string[] | null>;
  /** The display's GL, the machine's memory and the console's own web process's, as the host reads them. */
  machineInfo(): Promise<unknown>;
  /** The program's text kept on disk, or null when none is kept. */
  storedProgram(): Promise<string | null>;
  /**
   * Tells whether page storage holds the program at this start; answers whether it held one at a
   * start before, as the host remembers between starts, and why the host could not keep this
   * start's word (`error`, null when it did). The answer is read with `readPageStorageNote`.
   */
  notePageStorage(holds: boolean): Promise<unknown>;
  /** The damaged databases of page storage that the host moved aside at this start. */
  storageRepairs(): Promise<StorageRepair[]>;
}

export interface HostApiOptions {
  /** Tells whether the page runs inside the desktop host; asked once, when the wrapper is made. */
  isDesktop?: () => boolean;
  invoke?: CommandFunction;
  openDialog?: DialogFunction;
  /** Told the id of every game installed or removed, so no page keeps its old manifest. */
  onGameChanged?: (gameId: string) => void;
}

const PLATFORM_NAME = 'Linux';
const ONLY_IN_DESKTOP = (message: string) => new Error(`${message} (${PLATFORM_NAME})`);

const STAGE_ONLY = 'Окно сцены доступно только в desktop-приложении';
const INSTALL_ONLY = 'Установка пакета доступна только в desktop-приложении';

const WEB_MODE_MESSAGES: Record<keyof HostApi, string> = {
  verifySha256: 'Проверка пакета доступна только в desktop-приложении',
  installGame: INSTALL_ONLY,
  installDownloadedPackage: INSTALL_ONLY,
  installFromStore: INSTALL_ONLY,
  cancelStoreInstall: INSTALL_ONLY,
  listInstalledGames: 'Список установленных игр доступен только в desktop-приложении',
  uninstallGame: 'Удаление пакета доступно только в desktop-приложении',
  openStageWindow: STAGE_ONLY,
  closeStageWindow: STAGE_ONLY,
  isStageOpen: STAGE_ONLY,
  reloadStageWindow: STAGE_ONLY,
  endHungStagePage: STAGE_ONLY,
  pickAndInstallTvpk: 'Установка .tvpk доступна только в desktop-приложении',
  pickMediaFiles: 'Выбор медиафайлов доступен только в desktop-приложении',
  pickAudioFiles: 'Выбор аудиофайлов доступен только в desktop-приложении',
  importMedia: 'Импорт медиа доступен только в desktop-приложении',
  machineInfo: 'Сведения о машине от хоста доступны только в desktop-приложении',
  storedProgram: 'Копия программы на диске доступна только в desktop-приложении',
  notePageStorage: 'Копия программы на диске доступна только в desktop-приложении',
  storageRepairs: 'Проверка хранилища доступна только в desktop-приложении',
};

/** Outside the desktop host every operation fails at once, without reaching for a host. */
function webModeHostApi(): HostApi {
  const stub = (method: keyof HostApi) => () => Promise.reject(ONLY_IN_DESKTOP(WEB_MODE_MESSAGES[method]));
  return Object.fromEntries(
    Object.keys(WEB_MODE_MESSAGES).map((method) => [method, stub(method as keyof HostApi)]),
  ) as unknown as HostApi;
}

function desktopHostApi(options: HostApiOptions): HostApi {
  const call = commandCaller(options.invoke, missingInterface('операции с пакетом недоступны'));
  const dialog = (missing: string, request: OpenDialogOptions): Promise<DialogAnswer> =>
    options.openDialog
      ? options.openDialog(request)
      : commandCaller(options.invoke, missing)<DialogAnswer>(OPEN_DIALOG_COMMAND, { ...request });
  const gameChanged = options.onGameChanged ?? (() => {});
  const install = async (command: string, args: Record<string, unknown>) => {
    const result = await call<InstallResult>(command, args);
    gameChanged(result.game_id);
    return result;
  };
  const api: HostApi = {
    verifySha256: (path, expectedHex) => call<void>('verify_package_sha256', { path, expectedHex }),
    installGame: (pkgPath) => install('install_game', { pkgPath }),
    installDownloadedPackage: (dataB64) => install('install_downloaded_package', { dataB64 }),
    installFromStore: (gameId, apiBase, token) => install('install_from_store', { gameId, apiBase, token }),
    cancelStoreInstall: () => call<boolean>('cancel_store_install', {}),
    listInstalledGames: () => call<InstalledGame[]>('list_installed_games', {}),
    async uninstallGame(gameId) {
      const answer = await call<void>('uninstall_game', { gameId });
      gameChanged(gameId);
      return answer;
    },
    openStageWindow: () => call<void>('open_stage_window', {}),
    closeStageWindow: () => call<void>('close_stage_window', {}),
    isStageOpen: () => call<boolean>('is_stage_open', {}),
    reloadStageWindow: () => call<void>('reload_stage_window', {}),
    endHungStagePage: async () => hungPageOutcome(await call<unknown>('end_hung_stage_page', {})),
    importMedia: (sourcePath) => call<string>('import_media', { sourcePath }),
    machineInfo: () => call<unknown>('machine_info', {}),
    storedProgram: () => call<string | null>('stored_program', {}),
    notePageStorage: (holds) => call<unknown>('page_storage_held', { holds }),
    storageRepairs: () => call<StorageRepair[]>('storage_repairs', {}),
    async pickAndInstallTvpk() {
      const path = chosenPath(await dialog('Плагин диалога не установлен — выбор .tvpk недоступен', TVPK_DIALOG));
      return path === null ? null : api.installGame(path);
    },
    async pickMediaFiles() {
      return chosenPaths(await dialog('Плагин диалога не установлен — выбор медиафайлов недоступен', MEDIA_DIALOG));
    },
    async pickAudioFiles() {
      return chosenPaths(await dialog('Плагин диалога не установлен — выбор аудиофайлов недоступен', AUDIO_DIALOG));
    },
  };
  return api;
}

export function createHostApi(options: HostApiOptions = {}): HostApi {
  const inside = (options.isDesktop ?? isDesktopHost)();
  return inside ? desktopHostApi(options) : webModeHostApi();
}

const installedGamesListeners = new Set<(gameId: string) => void>();

/** Hears the id of every game that the page's wrapper installed or removed; answers the unsubscribe. */
export function onInstalledGamesChanged(listener: (gameId: string) => void): () => void {
  const own = (gameId: string) => listener(gameId);
  installedGamesListeners.add(own);
  return () => {
    installedGamesListeners.delete(own);
  };
}

/** The page's one wrapper, made when the shared core loads; the composition root wires its listeners. */
export const hostApi: HostApi = createHostApi({
  onGameChanged: (gameId) => {
    for (const listener of [...installedGamesListeners]) listener(gameId);
  },
});
