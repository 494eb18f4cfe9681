/** The token in page storage, as plain text, beside the origin of the service that issued it. */
export const ACCESS_TOKEN_KEY = 'tarvelo_access_token';
export const ACCESS_TOKEN_ORIGIN_KEY = 'tarvelo_access_token_origin';

export type TokenStorage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

export interface IssuedToken {
  token: string;
  origin: string;
}

export function pageStorage(): TokenStorage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export function readPageToken(storage: TokenStorage | null): IssuedToken | null {
  const token = storage?.getItem(ACCESS_TOKEN_KEY);
  const origin = storage?.getItem(ACCESS_TOKEN_ORIGIN_KEY);
  return token && origin ? { token, origin } : null;
}

export function writePageToken(storage: TokenStorage | null, { token, origin }: IssuedToken): void {
  storage?.setItem(ACCESS_TOKEN_KEY, token);
  storage?.setItem(ACCESS_TOKEN_ORIGIN_KEY, origin);
}

export function clearPageToken(storage: TokenStorage | null): void {
  storage?.removeItem(ACCESS_TOKEN_KEY);
  storage?.removeItem(ACCESS_TOKEN_ORIGIN_KEY);
}
