import type { ApiClient } from '../core/api/api-client';
import { BUILT_IN_API_BASE } from '../core/api/service-origin';
import { stageBridge, type StageBridge } from '../core/bridge/stage-bridge';
import { hostBridge } from '../core/host/bridge';
import { hostMediaFiles, type MediaFileCheck } from '../core/media/file-head';
import { hostApi, isDesktopHost, type HostApi } from '../core/host/host-api';
import { createUpdaterApi, type UpdaterApi } from '../core/host/updater-api';
import { createLocalRepositories } from '../core/repos/local-repositories';
import type { Repositories } from '../core/repos/types';
import { ShowRuntime } from '../core/show/runtime';
import { ServerApi } from './online/server-api';

/** The console's ports to the world outside the page's code; tests hand in fakes of each part. */
export interface ConsoleEnv {
  runtime: ShowRuntime;
  bridge: StageBridge;
  host: Pick<
    HostApi,
    | 'openStageWindow'
    | 'isStageOpen'
    | 'reloadStageWindow'
    | 'endHungStagePage'
    | 'installFromStore'
    | 'cancelStoreInstall'
    | 'pickAndInstallTvpk'
    | 'machineInfo'
    | 'storedProgram'
    | 'notePageStorage'
    | 'storageRepairs'
  >;
  /** Listens to an application event of the desktop host (its payload); the answer stops listening. */
  listenHost(event: string, callback: (payload: unknown) => void): () => void;
  isDesktop: boolean;
  /** How this page's previous load ended when the host loaded it again ("crashed", "memory"); else empty. */
  recoveredFrom: string;
  /** The host's update facility and process restart. */
  updater: UpdaterApi;
  repos: Repositories;
  storage: Pick<Storage, 'getItem' | 'setItem'> | undefined;
  now(): number;
  /** Milliseconds on a clock that only runs forward, whatever is done to the machine's time. */
  elapsed(): number;
  /** The online service's base; empty in local mode. */
  onlineServiceBase: string;
  /** The online service's JSON client; none in local mode. */
  serviceClient: ApiClient | null;
  /** The console's account, catalog and download calls over that client; none in local mode. */
  serverApi: ServerApi | null;
  /** Where the stage page is served in a plain browser, named in the hint of the stage button. */
  stagePageAddress: string;
}

/** The `server` query overrides the built-in base; present but empty, it asks for local mode. */
export function onlineServiceBaseOf(search: string, builtIn: string = BUILT_IN_API_BASE): string {
  const query = new URLSearchParams(search);
  return query.has('server') ? query.get('server')! : builtIn;
}

function pageStorage(): Storage | undefined {
  try {
    return window.localStorage;
  } catch {
    return undefined;
  }
}

/**
 * The headless runtime marks a block active at once; the stage's own runtime draws it. Its check
 * before a start asks `files` whether media files are gone from disk.
 */
export function createConsoleRuntime(repos: Repositories, files?: MediaFileCheck): ShowRuntime {
  return new ShowRuntime(repos, { loadTimeoutMs: 15000, headless: true, files });
}

export function pageConsoleEnv(search: string = window.location.search): ConsoleEnv {
  const repos = createLocalRepositories();
  const onlineServiceBase = onlineServiceBaseOf(search);
  const serverApi = onlineServiceBase === '' ? null : new ServerApi({ baseUrl: onlineServiceBase });
  return {
    runtime: createConsoleRuntime(repos, isDesktopHost() ? hostMediaFiles : undefined),
    bridge: stageBridge,
    host: hostApi,
    listenHost(event, callback) {
      const bridge = hostBridge();
      if (!bridge) throw new Error('Нет связи с приложением');
      return bridge.listen(event, (message) => callback(message.payload));
    },
    isDesktop: isDesktopHost(),
    recoveredFrom: hostBridge()?.recoveredFrom ?? '',
    updater: createUpdaterApi(),
    repos,
    storage: pageStorage(),
    now: () => Date.now(),
    elapsed: () => performance.now(),
    onlineServiceBase,
    serviceClient: serverApi?.client ?? null,
    serverApi,
    stagePageAddress: `${window.location.origin}${window.location.pathname}?stage=1`,
  };
}
