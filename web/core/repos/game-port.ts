import type { HostApi } from '../host/host-api';

/** The host operations the game repository relies on. */
export type GameHost = Pick<HostApi, 'listInstalledGames' | 'installGame' | 'uninstallGame'>;

export interface LocalGame {
  gameId: string;
  packageVersion: string;
  sdkVersion: string;
  packagePath: string;
  title: string;
  network: boolean;
  installedAt: string;
}
