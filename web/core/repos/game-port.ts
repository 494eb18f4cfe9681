/** The records and host operations that the game repository relies on. */

export interface InstallResult {
  game_id: string;
  package_version: string;
  package_path: string;
}

export interface InstalledGame extends InstallResult {
  title: string;
}

export interface GameHostPort {
  isDesktopHost(): boolean;
  listInstalledGames(): Promise<InstalledGame[]>;
  installGame(pkgPath: string): Promise<InstallResult>;
  uninstallGame(gameId: string): Promise<void>;
}

export interface LocalGame {
  gameId: string;
  packageVersion: string;
  sdkVersion: string;
  packagePath: string;
  title: string;
  network: boolean;
  installedAt: string;
}
