import { ApiError } from './api-error';
import { tokenStore, type TokenStore } from './token-store';
import { readBodyWithin, type ReadPace } from '../bounded-body';
import { SERVICE_DEADLINES, watchAnswer, type AnswerDeadlines, type AnswerWatch } from './answer-deadline';

export interface ApiClientOptions {
  baseUrl: string;
  fetchImpl?: typeof fetch;
  tokenStore?: TokenStore;
  /** The service's answer deadlines; tests shorten them. */
  deadlines?: Partial<AnswerDeadlines>;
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
async function boundedBytes(answer: Response, limit: number, pace: ReadPace): Promise<Blob> {
  const type = answer.headers.get('Content-Type') ?? '';
  try {
    return new Blob([await readBodyWithin(answer, limit, TOO_LONG, pace)], { type });
  } catch (error) {
    if (error instanceof Error && !(error instanceof ApiError) && error.message === TOO_LONG) {
      throw new ApiError(TOO_LONG, answer.status);
    }
    throw error;
  }
}

async function boundedText(answer: Response, limit: number, pace: ReadPace): Promise<string> {
  return new TextDecoder().decode(await (await boundedBytes(answer, limit, pace)).arrayBuffer());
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

/** The failure every caller shows when no answer (or no whole answer) came. */
export const connectionFailure = (error: unknown) => new ApiError(NO_CONNECTION(connectionDetail(error)), 0);

async function failure(answer: Response, pace: ReadPace): Promise<ApiError> {
  let message = `Ошибка сервера (${answer.status})`;
  try {
    const body: unknown = JSON.parse(await boundedText(answer, MAX_FAILURE_ANSWER_BYTES, pace));
    const text = (body as { message?: unknown } | null)?.message;
    if (typeof text === 'string' && text !== '') message = text;
  } catch {
    // A body that is not JSON, too long, cut off or late keeps the plain status message.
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
  readonly deadlines: AnswerDeadlines;

  constructor({ baseUrl, fetchImpl, tokenStore: tokens, deadlines }: ApiClientOptions) {
    this.baseUrl = baseUrl.replace(/\/+$/, '');
    this.fetchImpl = fetchImpl ?? ((input, init) => fetch(input, init));
    this.tokens = tokens ?? tokenStore;
    this.origin = originOf(this.baseUrl);
    this.deadlines = { ...SERVICE_DEADLINES, ...deadlines };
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
    // The deadlines are the network's: the token is read before they start, since the host may
    // take its time handing it over (its secret store asking to be unlocked, say) without the
    // service having been asked anything.
    const headers = await this.authorization(url, options.auth);
    const watch = watchAnswer(this.deadlines);
    try {
      return await this.exchange<T>(method, url, headers, options, watch);
    } catch (error) {
      // Whatever a late answer broke (its headers, its body), the service stopped answering; a
      // failure status that came in time stays that status.
      if (watch.signal.aborted && !(error instanceof ApiError && error.status !== 0))
        throw connectionFailure(watch.signal.reason);
      throw error;
    } finally {
      watch.stop();
    }
  }

  private async exchange<T>(
    method: string,
    url: string,
    headers: Record<string, string>,
    options: RequestOptions,
    watch: AnswerWatch,
  ): Promise<T> {
    const hasBody = options.body !== undefined;
    if (hasBody) headers['Content-Type'] = 'application/json';
    const body = hasBody ? JSON.stringify(options.body) : undefined;
    let answer: Response;
    try {
      answer = await watch.within(this.fetchImpl(url, { method, headers, body, signal: watch.signal }));
    } catch (error) {
      throw connectionFailure(error);
    }
    watch.heard();
    if (!answer.ok) throw await failure(answer, watch);
    if (options.responseType === 'blob') return (await boundedBytes(answer, MAX_FILE_ANSWER_BYTES, watch)) as T;
    const text = await boundedText(answer, MAX_JSON_ANSWER_BYTES, watch);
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
