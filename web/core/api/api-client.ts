import { ApiError } from './api-error';
import { tokenStore, type TokenStore } from './token-store';
import { readBodyWithin } from '../bounded-body';

export interface ApiClientOptions {
  baseUrl: string;
  fetchImpl?: typeof fetch;
  tokenStore?: TokenStore;
}

export interface RequestOptions {
  body?: unknown;
  auth?: boolean;
  responseType?: 'json' | 'blob';
}

const NO_CONNECTION = (detail: string) =>
  `Не удалось связаться с сервером${detail}. Проверьте подключение к интернету.`;
/** No JSON answer of the service comes near this; a longer one is refused before it is read whole. */
const MAX_JSON_ANSWER_BYTES = 16 * 1024 * 1024;
const TOO_LONG = 'Ответ сервера слишком большой';
/** A failure's body only lends its message; past this it keeps the plain status text. */
const MAX_FAILURE_ANSWER_BYTES = 64 * 1024;
/** A file the service hands over (an export) is held in memory whole, so it is bounded like a package. */
const MAX_FILE_ANSWER_BYTES = 512 * 1024 * 1024;

/** The answer's bytes, refused once its declared or received length passes `limit` bytes. */
async function boundedBytes(answer: Response, limit: number): Promise<Blob> {
  const type = answer.headers.get('Content-Type') ?? '';
  try {
    return new Blob([await readBodyWithin(answer, limit, TOO_LONG)], { type });
  } catch (error) {
    if (error instanceof Error && !(error instanceof ApiError) && error.message === TOO_LONG) {
      throw new ApiError(TOO_LONG, answer.status);
    }
    throw error;
  }
}

async function boundedText(answer: Response, limit: number): Promise<string> {
  return new TextDecoder().decode(await (await boundedBytes(answer, limit)).arrayBuffer());
}

/** The origin of an address; an address without one (a custom scheme) stands for itself. */
export function originOf(address: string): string {
  try {
    const origin = new URL(address, globalThis.location?.href).origin;
    return origin === 'null' ? address : origin;
  } catch {
    return address;
  }
}

/** A plain network failure is a TypeError whose text says nothing the operator could use. */
function connectionDetail(error: unknown): string {
  if (error instanceof TypeError) return '';
  return ` (${error instanceof Error ? error.message : String(error)})`;
}

async function failure(answer: Response): Promise<ApiError> {
  let message = `Ошибка сервера (${answer.status})`;
  try {
    const body: unknown = JSON.parse(await boundedText(answer, MAX_FAILURE_ANSWER_BYTES));
    const text = (body as { message?: unknown } | null)?.message;
    if (typeof text === 'string' && text !== '') message = text;
  } catch {
    // A body that is not JSON, too long or cut off keeps the plain status message.
  }
  return new ApiError(message, answer.status);
}

/** The one JSON client of the online service. */
export class ApiClient {
  readonly baseUrl: string;
  readonly fetchImpl: typeof fetch;
  readonly tokens: TokenStore;
  /** The service origin; a token is stored against it and sent only to it. */
  readonly origin: string;

  constructor({ baseUrl, fetchImpl, tokenStore: tokens }: ApiClientOptions) {
    this.baseUrl = baseUrl.replace(/\/+$/, '');
    this.fetchImpl = fetchImpl ?? ((input, init) => fetch(input, init));
    this.tokens = tokens ?? tokenStore;
    this.origin = originOf(this.baseUrl);
  }

  private async authorization(url: string, auth: boolean | undefined): Promise<Record<string, string>> {
    if (!auth) return {};
    // Checked on the address itself: a path can never carry the token to another host.
    const origin = originOf(url);
    const token = origin === this.origin ? await this.tokens.getToken(origin) : null;
    return token ? { Authorization: `Bearer ${token}` } : {};
  }

  async request<T = unknown>(method: string, path: string, options: RequestOptions = {}): Promise<T> {
    const url = this.baseUrl + path;
    const headers: Record<string, string> = await this.authorization(url, options.auth);
    const hasBody = options.body !== undefined;
    if (hasBody) headers['Content-Type'] = 'application/json';
    let answer: Response;
    try {
      answer = await this.fetchImpl(url, { method, headers, body: hasBody ? JSON.stringify(options.body) : undefined });
    } catch (error) {
      throw new ApiError(NO_CONNECTION(connectionDetail(error)), 0);
    }
    if (!answer.ok) throw await failure(answer);
    if (options.responseType === 'blob') return (await boundedBytes(answer, MAX_FILE_ANSWER_BYTES)) as T;
    const text = await boundedText(answer, MAX_JSON_ANSWER_BYTES);
    // An empty success (204 No Content) is no failure: it carries nothing.
    return (text === '' ? null : JSON.parse(text)) as T;
  }

  get<T = unknown>(path: string, options: Omit<RequestOptions, 'body'> = {}): Promise<T> {
    return this.request<T>('GET', path, options);
  }

  post<T = unknown>(path: string, body?: unknown, options: Omit<RequestOptions, 'body'> = {}): Promise<T> {
    return this.request<T>('POST', path, { ...options, body });
  }
}
