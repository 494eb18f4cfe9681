import type { AnswerDeadlines } from '../../core/api/answer-deadline';
import { ApiClient } from '../../core/api/api-client';
import { ApiError } from '../../core/api/api-error';
import type { TokenStore } from '../../core/api/token-store';
import { deviceId as pageDeviceId, type DeviceId } from '../../core/host/device-id';
import { APP_VERSION } from '../../core/version';
import { readCatalog, readCatalogGame, type CatalogGame } from './catalog';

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
  deadlines?: Partial<AnswerDeadlines>;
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

/** The account as the console shows it: a profile without a name to show is refused, never shown empty. */
function userOf(value: unknown): AuthUser {
  if (!isRecord(value)) throw new ApiError('Сервер вернул профиль не в виде записи', 200);
  const { name, email } = value;
  if (typeof name === 'string' && name.trim() !== '' && typeof email === 'string') return { name, email };
  const wrong = [
    typeof name === 'string' && name.trim() !== '' ? '' : 'name',
    typeof email === 'string' ? '' : 'email',
  ];
  throw new ApiError(`Сервер вернул профиль с неверными полями: ${wrong.filter(Boolean).join(', ')}`, 200);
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
      deadlines: options.deadlines,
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
    const user = userOf(data.user);
    await this.tokens.setToken(token, this.client.origin);
    return user;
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

  /** The readable games, and the text that says which fields and games were left out (empty when none). */
  async catalog(): Promise<{ games: CatalogGame[]; faults: string }> {
    const data = dataOf(await this.client.get('/catalog'));
    if (!Array.isArray(data)) throw new ApiError(BAD_ANSWER, 200);
    return readCatalog(data.slice(0, MAX_CATALOG_GAMES), this.client.baseUrl);
  }

  async listGames(): Promise<CatalogGame[]> {
    return (await this.catalog()).games;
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
