import { ApiClient } from '../../core/api/api-client';
import { ApiError } from '../../core/api/api-error';
import type { TokenStore } from '../../core/api/token-store';
import { deviceId as pageDeviceId, type DeviceId } from '../../core/host/device-id';
import { APP_VERSION } from '../../core/version';
import { readCatalogGame, type CatalogGame } from './catalog';

export interface AuthUser {
  name: string;
  email: string;
}

export interface CatalogRepository {
  listGames(): Promise<CatalogGame[]>;
  getGame(id: string): Promise<CatalogGame | null>;
}

export interface ServerApiOptions {
  baseUrl: string;
  fetchImpl?: typeof fetch;
  tokenStore?: TokenStore;
  deviceId?: DeviceId;
  userAgent?: string;
}

const BAD_ANSWER = 'Сервер вернул неверный ответ';
/** More games than a store page can draw without holding up the console; the rest are left out. */
const MAX_CATALOG_GAMES = 1000;

/** The platform word the service keeps beside a device; tested in this order. */
export function platformOf(userAgent: string): string {
  if (userAgent.includes('Mac')) return 'macos';
  if (userAgent.includes('Windows')) return 'windows';
  if (userAgent.includes('Linux')) return 'linux';
  return 'unknown';
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const dataOf = (answer: unknown): unknown => (isRecord(answer) ? answer.data : undefined);
const text = (value: unknown) => (typeof value === 'string' ? value : '');

function userOf(value: unknown): AuthUser {
  return isRecord(value) ? { name: text(value.name), email: text(value.email) } : { name: '', email: '' };
}

/** The console's client of the online service: the account, the catalog and package downloads. */
export class ServerApi implements CatalogRepository {
  readonly client: ApiClient;
  readonly tokens: TokenStore;
  private readonly device: DeviceId;
  private readonly userAgent: string;

  constructor(options: ServerApiOptions) {
    this.client = new ApiClient({
      baseUrl: options.baseUrl,
      fetchImpl: options.fetchImpl,
      tokenStore: options.tokenStore,
    });
    this.tokens = this.client.tokens;
    this.device = options.deviceId ?? pageDeviceId;
    this.userAgent = options.userAgent ?? globalThis.navigator?.userAgent ?? '';
  }

  /** A token that is no string is never stored: the next call would send it as "Bearer null". */
  private async signIn(path: string, fields: Record<string, string>): Promise<AuthUser> {
    const body = {
      ...fields,
      device_uid: await this.device.get(),
      platform: platformOf(this.userAgent),
      host_version: APP_VERSION,
    };
    const data = dataOf(await this.client.post(path, body));
    const token = isRecord(data) ? data.token : undefined;
    if (typeof token !== 'string' || token === '' || !isRecord(data)) throw new ApiError(BAD_ANSWER, 200);
    await this.tokens.setToken(token, this.client.origin);
    return userOf(data.user);
  }

  login(email: string, password: string): Promise<AuthUser> {
    return this.signIn('/auth/login', { email, password });
  }

  register(name: string, email: string, password: string): Promise<AuthUser> {
    return this.signIn('/auth/register', { name, email, password });
  }

  /** Logging out never fails: the token goes even when the service cannot be told. */
  async logout(): Promise<void> {
    try {
      await this.client.post('/auth/logout', undefined, { auth: true });
    } catch {
      // The service forgets the token on its own; the console must not keep it.
    }
    await this.tokens.clear().catch(() => {});
  }

  async me(): Promise<AuthUser> {
    return userOf(dataOf(await this.client.get('/me', { auth: true })));
  }

  async isAuthenticated(): Promise<boolean> {
    return (await this.tokens.getToken(this.client.origin)) !== null;
  }

  async listGames(): Promise<CatalogGame[]> {
    const data = dataOf(await this.client.get('/catalog'));
    if (!Array.isArray(data)) throw new ApiError(BAD_ANSWER, 200);
    const games = data
      .map((game) => readCatalogGame(game, this.client.baseUrl))
      .filter((game): game is CatalogGame => game !== null);
    return games.slice(0, MAX_CATALOG_GAMES);
  }

  async getGame(id: string): Promise<CatalogGame | null> {
    try {
      const data = dataOf(await this.client.get(`/catalog/${encodeURIComponent(id)}`));
      return readCatalogGame(data, this.client.baseUrl);
    } catch (error) {
      if (error instanceof ApiError && error.status === 404) return null;
      throw error;
    }
  }

  /**
   * What the host needs to download a package itself: the API root and the account's token for
   * its origin (empty when none is kept, which the service refuses as for any call).
   */
  async downloadGrant(): Promise<{ apiBase: string; token: string }> {
    return { apiBase: this.client.baseUrl, token: (await this.tokens.getToken(this.client.origin)) ?? '' };
  }
}
