/** The host's answer to both install commands, passed on unchanged. */
export interface InstallResult {
  game_id: string;
  package_version: string;
  package_path: string;
}

/** One installed game as the host lists it. */
export interface InstalledGame extends InstallResult {
  title: string;
}

/** A damaged database of page storage moved aside by the host: the media database or page storage. */
export interface StorageRepair {
  kind: 'media' | 'page';
  movedTo: string;
}
