import { commandCaller, isDesktopHost, type CommandFunction } from '../host/host-commands';
import {
  clearPageToken,
  pageStorage,
  readPageToken,
  writePageToken,
  type IssuedToken,
  type TokenStorage,
} from './page-token';

/**
 * The logged-in account's access token. It is handed out only for the service origin that
 * issued it, so a page pointed at another service never sends it there.
 */
export interface TokenStore {
  getToken(origin: string): Promise<string | null>;
  setToken(token: string, origin: string): Promise<void>;
  clear(): Promise<void>;
}

/** The host's answer to "token_get": whether a system secret store is there, and what it holds. */
export interface KeptToken {
  available: boolean;
  token: string | null;
  origin: string | null;
}

export interface TokenStoreOptions {
  isDesktop?: () => boolean;
  invoke?: CommandFunction;
  storage?: TokenStorage | null;
}

const issuedBy = (kept: IssuedToken | null, origin: string) => (kept && kept.origin === origin ? kept.token : null);

export function createPageTokenStore(storage: TokenStorage | null = pageStorage()): TokenStore {
  return {
    getToken: async (origin) => issuedBy(readPageToken(storage), origin),
    setToken: async (token, origin) => writePageToken(storage, { token, origin }),
    clear: async () => clearPageToken(storage),
  };
}

/**
 * Inside the desktop host the token lives in the system's secret store; page storage serves only
 * while there is none, and a token found there moves into the secret store once one appears.
 */
export function createHostTokenStore(invoke: CommandFunction | undefined, storage: TokenStorage | null): TokenStore {
  const call = commandCaller(invoke, 'Хранилище секретов недоступно');
  const ask = <T>(command: string, args: Record<string, unknown> = {}) => call<T>(command, args).catch(() => null);

  async function moveIntoSecretStore(): Promise<IssuedToken | null> {
    const local = readPageToken(storage);
    if (local && (await ask<boolean>('token_set', { ...local })) === true) clearPageToken(storage);
    return local;
  }

  return {
    async getToken(origin) {
      const kept = await ask<KeptToken>('token_get');
      if (!kept?.available) return issuedBy(readPageToken(storage), origin);
      if (kept.token !== null && kept.origin !== null)
        return issuedBy({ token: kept.token, origin: kept.origin }, origin);
      return issuedBy(await moveIntoSecretStore(), origin);
    },
    async setToken(token, origin) {
      if ((await ask<boolean>('token_set', { token, origin })) === true) clearPageToken(storage);
      else writePageToken(storage, { token, origin });
    },
    async clear() {
      await ask('token_clear');
      clearPageToken(storage);
    },
  };
}

export function createTokenStore(options: TokenStoreOptions = {}): TokenStore {
  const storage = options.storage === undefined ? pageStorage() : options.storage;
  return (options.isDesktop ?? isDesktopHost)()
    ? createHostTokenStore(options.invoke, storage)
    : createPageTokenStore(storage);
}

/** The page's one token store. */
export const tokenStore: TokenStore = createTokenStore();
