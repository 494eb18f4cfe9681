import { commandCaller, isDesktopHost, missingInterface, type CommandFunction } from './host-commands';

export interface DeviceId {
  get(): Promise<string>;
}

export interface DeviceIdOptions {
  isDesktop?: () => boolean;
  invoke?: CommandFunction;
  /** Page storage; null where the page has none. */
  storage?: Pick<Storage, 'getItem' | 'setItem'> | null;
  randomUUID?: (() => string) | null;
}

export const DEVICE_UID_KEY = 'tarvelo_device_uid';
const NO_STORAGE_ID = 'web-mvp-device';

function pageStorage(): DeviceIdOptions['storage'] {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

function pageUuid(): DeviceIdOptions['randomUUID'] {
  const crypto = globalThis.crypto;
  return typeof crypto?.randomUUID === 'function' ? () => crypto.randomUUID() : null;
}

function madeUpId(randomUUID: DeviceIdOptions['randomUUID']): string {
  return `web-${randomUUID ? randomUUID() : Math.random().toString(36).slice(2)}`;
}

export function createDeviceId(options: DeviceIdOptions = {}): DeviceId {
  if ((options.isDesktop ?? isDesktopHost)()) {
    const call = commandCaller(options.invoke, missingInterface('идентификатор устройства недоступен'));
    return { get: () => call<string>('get_device_uid', {}) };
  }
  const storage = options.storage === undefined ? pageStorage() : options.storage;
  const randomUUID = options.randomUUID === undefined ? pageUuid() : options.randomUUID;
  return {
    async get() {
      if (!storage) return NO_STORAGE_ID;
      const stored = storage.getItem(DEVICE_UID_KEY);
      if (stored) return stored;
      const made = madeUpId(randomUUID);
      storage.setItem(DEVICE_UID_KEY, made);
      return made;
    },
  };
}

export const deviceId: DeviceId = createDeviceId();
