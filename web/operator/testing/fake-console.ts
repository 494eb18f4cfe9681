import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { createApp, type App } from 'vue';
import { ASK_CONFIRM_KEY } from '../../core/console-keys';
import { CONFIRM_SLOT_KEY, createConfirmSlot, type ConfirmRequest, type ConfirmSlot } from '../../core/ui/confirm-slot';
import { StageCommand, type BridgeMessage } from '../../core/bridge/commands';
import type { StageBridge } from '../../core/bridge/stage-bridge';
import type { HungPageOutcome, InstallResult, StorageRepair } from '../../core/host/host-records';
import { createUpdaterApi, type UpdaterApi } from '../../core/host/updater-api';
import { memoryRepositories } from '../../core/repos/testing/memory-ports';
import type { Repositories } from '../../core/repos/types';
import { createConsoleRuntime, type ConsoleEnv } from '../console-env';
import { useConsoleStepsStore, type ConsoleSteps } from '../console-steps';
import { musicConsoleLink } from '../music-link';
import { useMusicEnvStore } from '../../music/store/music-env';
import { fakeMusicEnv } from '../../music/store/testing/fake-music-env';
import { useEnvStore } from '../stores/env';
import { PROGRAM_COPY_EVENT } from '../stores/program-copy';

export interface FakeBridge extends StageBridge {
  sent: BridgeMessage[];
  listeners: number;
  deliver(command: string, payload?: unknown): void;
  /** Where the host would hand each sent message on, as it does inside the desktop host. */
  relay?: (message: BridgeMessage) => void;
}

export function fakeBridge(): FakeBridge {
  const listeners = new Set<(message: BridgeMessage) => void>();
  function record(command: string, payload: unknown): void {
    const message = payload === undefined ? { command } : { command, payload };
    bridge.sent.push(message);
    bridge.relay?.(message);
  }
  const bridge: FakeBridge = {
    sent: [],
    get listeners() {
      return listeners.size;
    },
    sendCommand(command: string, ...[payload]: unknown[]) {
      record(command, payload);
    },
    // The written text is what travels: the stage hears it, not the object it stands for.
    sendWritten(command, _payload, payloadJson) {
      record(command, JSON.parse(payloadJson));
    },
    onCommand(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    deliver(command, payload) {
      for (const listener of [...listeners]) listener({ command, payload });
    },
  };
  return bridge;
}

export function memoryStorage(initial: Record<string, string> = {}) {
  const items = new Map(Object.entries(initial));
  return {
    items,
    getItem: (key: string) => items.get(key) ?? null,
    setItem: (key: string, value: string) => void items.set(key, value),
  };
}

export interface FakeHost {
  open: boolean;
  /** The store installs asked of the host, in order. */
  installed: { gameId: string; apiBase: string; token: string }[];
  installFails: string | null;
  /** The reports the host sends while it downloads (each one's payload), before it installs. */
  storeReports: unknown[];
  /** Holds the store install after its reports until it is cancelled. */
  holdStoreInstall: boolean;
  /** What the file dialog of the next file install answers: a result, null for cancelled, or an error text. */
  picked: InstallResult | null | string;
  openFails: string | null;
  askFails: boolean;
  /** Stage pages loaded afresh at the console's request. */
  reloads: number;
  reloadFails: string | null;
  /** Listeners of the host's application events, by event. */
  listeners: Map<string, Set<(payload: unknown) => void>>;
  /** How many listeners of any event are registered. */
  listening(): number;
  /** Delivers an application event as the host would. */
  hostEvent(event: string, payload: unknown): void;
  openStageWindow(): Promise<void>;
  isStageOpen(): Promise<boolean>;
  reloadStageWindow(): Promise<void>;
  /** What the host answers when the console asks it to end a silent stage page; how often it was asked. */
  hungPage: HungPageOutcome;
  hungAsks: number;
  endHungStagePage(): Promise<HungPageOutcome>;
  /** What the host answers about the machine. */
  machine: unknown;
  machineInfo(): Promise<unknown>;
  closeStage(): void;
  installFromStore(gameId: string, apiBase: string, token: string): Promise<InstallResult>;
  cancelStoreInstall(): Promise<boolean>;
  pickAndInstallTvpk(): Promise<InstallResult | null>;
  /** The program text kept on disk; what a failing store answers. */
  keptProgram: string | null;
  storeFails: string | null;
  /** Keeps the program of a sync the console sent and answers, a moment later, as the host does. */
  keepFromSync(message: BridgeMessage): void;
  storedProgram(): Promise<string | null>;
  /** Whether a start found the program in page storage; a mark that cannot be read; why one cannot be changed. */
  pageStorageHeld: boolean;
  pageStorageHeldFails: boolean;
  markUnwritable: string | null;
  notePageStorage(holds: boolean): Promise<unknown>;
  repairs: StorageRepair[];
  storageRepairs(): Promise<StorageRepair[]>;
}

export function fakeHost(): FakeHost {
  let cancelHeld: (() => void) | null = null;
  const host: FakeHost = {
    open: false,
    openFails: null,
    installed: [],
    installFails: null,
    storeReports: [],
    holdStoreInstall: false,
    picked: null,
    askFails: false,
    reloads: 0,
    reloadFails: null,
    listeners: new Map(),
    listening: () => [...host.listeners.values()].reduce((count, set) => count + set.size, 0),
    hostEvent(event, payload) {
      for (const listener of [...(host.listeners.get(event) ?? [])]) listener(payload);
    },
    async openStageWindow() {
      if (host.openFails) throw new Error(host.openFails);
      host.open = true;
    },
    async isStageOpen() {
      if (host.askFails) throw new Error('host gone');
      return host.open;
    },
    machine: null,
    async machineInfo() {
      return host.machine;
    },
    async reloadStageWindow() {
      if (host.reloadFails) throw new Error(host.reloadFails);
      host.reloads += 1;
    },
    hungPage: 'ended',
    hungAsks: 0,
    async endHungStagePage() {
      host.hungAsks += 1;
      if (host.reloadFails) throw new Error(host.reloadFails);
      return host.hungPage;
    },
    closeStage() {
      host.open = false;
      host.hostEvent('stage-closed', null);
    },
    async installFromStore(gameId, apiBase, token) {
      host.installed.push({ gameId, apiBase, token });
      for (const report of host.storeReports) host.hostEvent('store://install-progress', report);
      if (host.holdStoreInstall) {
        await new Promise<void>((resolve) => (cancelHeld = resolve));
        throw new Error('Установка отменена');
      }
      if (host.installFails) throw new Error(host.installFails);
      return { game_id: gameId, package_version: '1.0.0', package_path: `/games/${gameId}/1.0.0` };
    },
    async cancelStoreInstall() {
      if (!cancelHeld) return false;
      const cancel = cancelHeld;
      cancelHeld = null;
      cancel();
      return true;
    },
    async pickAndInstallTvpk() {
      if (typeof host.picked === 'string') throw new Error(host.picked);
      return host.picked;
    },
    keptProgram: null,
    storeFails: null,
    keepFromSync({ command, payload }) {
      const show = command === StageCommand.showLoaded ? (payload as { show?: unknown }).show : null;
      if (!show) return;
      const error = host.storeFails;
      if (!error) host.keptProgram = JSON.stringify(show);
      queueMicrotask(() => host.hostEvent(PROGRAM_COPY_EVENT, { error }));
    },
    async storedProgram() {
      return host.keptProgram;
    },
    pageStorageHeld: false,
    pageStorageHeldFails: false,
    markUnwritable: null,
    async notePageStorage(holds) {
      if (host.pageStorageHeldFails) throw new Error('Не удалось прочитать отметку памяти страницы');
      const held = host.pageStorageHeld;
      if (holds === held) return { held, error: null };
      if (host.markUnwritable !== null) return { held, error: host.markUnwritable };
      host.pageStorageHeld = holds;
      return { held, error: null };
    },
    repairs: [],
    async storageRepairs() {
      return host.repairs;
    },
  };
  return host;
}

export interface FakeConsole {
  pinia: Pinia;
  env: ConsoleEnv;
  bridge: FakeBridge;
  host: FakeHost;
  storage: ReturnType<typeof memoryStorage>;
  steps: ConsoleSteps;
  /** The page's question: a test answers it through `confirm.pending`. */
  confirm: ConfirmSlot;
  /** The named bridge commands sent so far, plain commands included. */
  commands(): string[];
}

export interface FakeConsoleOptions {
  isDesktop?: boolean;
  storage?: Record<string, string>;
  onlineServiceBase?: string;
  repos?: Repositories;
  steps?: Partial<ConsoleSteps>;
  serviceClient?: ConsoleEnv['serviceClient'];
  serverApi?: ConsoleEnv['serverApi'];
  updater?: UpdaterApi;
  /** What the host says it moved aside as damaged at this start. */
  repairs?: StorageRepair[];
  /** Whether the stage window is open when the console starts, and whether asking about it fails. */
  stageOpen?: boolean;
  stageAskFails?: boolean;
  recoveredFrom?: string;
}

let latestConfirm: ConfirmSlot | null = null;

/** The question open on the latest fake console's page, if any. */
export function openQuestion(): ConfirmRequest | null {
  return latestConfirm?.pending.value ?? null;
}

/**
 * Stores reach the question through the app their pinia is installed on, and a test mounting a
 * component installs the pinia on that component's app too: each such app provides the same slot.
 */
function provideConfirmOnEveryApp(pinia: Pinia, confirm: ConfirmSlot): void {
  const install = pinia.install.bind(pinia);
  pinia.install = (app: App) => {
    app.provide(CONFIRM_SLOT_KEY, confirm);
    app.provide(ASK_CONFIRM_KEY, confirm.askConfirm);
    install(app);
  };
}

/** A console on fakes of the bridge, the host and page storage, with its stores' environment set. */
export function fakeConsole(options: FakeConsoleOptions = {}): FakeConsole {
  const pinia = createPinia();
  setActivePinia(pinia);
  const bridge = fakeBridge();
  const host = fakeHost();
  host.repairs = options.repairs ?? [];
  host.open = options.stageOpen ?? false;
  host.askFails = options.stageAskFails ?? false;
  if (options.isDesktop) bridge.relay = host.keepFromSync;
  const storage = memoryStorage(options.storage);
  const repos = options.repos ?? memoryRepositories();
  const env: ConsoleEnv = {
    runtime: createConsoleRuntime(repos),
    bridge,
    host,
    listenHost(event, callback) {
      if (!host.listeners.has(event)) host.listeners.set(event, new Set());
      host.listeners.get(event)!.add(callback);
      return () => host.listeners.get(event)!.delete(callback);
    },
    isDesktop: options.isDesktop ?? false,
    recoveredFrom: options.recoveredFrom ?? '',
    updater: options.updater ?? createUpdaterApi({ isDesktop: () => false }),
    repos,
    storage,
    now: () => Date.now(),
    elapsed: () => performance.now(),
    onlineServiceBase: options.onlineServiceBase ?? 'https://service.example/api/v1',
    serviceClient: options.serviceClient ?? options.serverApi?.client ?? null,
    serverApi: options.serverApi ?? null,
    stagePageAddress: 'http://127.0.0.1:5173/?stage=1',
  };
  const confirm = createConfirmSlot();
  latestConfirm = confirm;
  provideConfirmOnEveryApp(pinia, confirm);
  createApp({}).use(pinia);
  useEnvStore().set(env);
  const { steps } = useConsoleStepsStore();
  Object.assign(steps, options.steps);
  // The player bar sits in every frame: its audio, frames and keys stay in fakes too.
  useMusicEnvStore().set(fakeMusicEnv().env);
  useMusicEnvStore().linkConsole(musicConsoleLink());
  return {
    pinia,
    env,
    bridge,
    host,
    storage,
    steps,
    confirm,
    commands: () => bridge.sent.map((message) => message.command),
  };
}
