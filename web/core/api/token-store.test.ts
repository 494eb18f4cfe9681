import { describe, expect, test, vi } from 'vitest';
import { ACCESS_TOKEN_KEY, ACCESS_TOKEN_ORIGIN_KEY } from './page-token';
import { createTokenStore, type KeptToken } from './token-store';

const SERVICE = 'https://service.tarvelo.example';
const OTHER = 'https://other.example';

function memoryStorage() {
  const values = new Map<string, string>();
  return {
    values,
    getItem: (key: string) => values.get(key) ?? null,
    setItem: (key: string, value: string) => void values.set(key, value),
    removeItem: (key: string) => void values.delete(key),
  };
}

/** The host's secret store commands over one kept value; `available` false stands for no store. */
function fakeSecretHost(available: boolean) {
  let kept: { token: string; origin: string } | null = null;
  const invoke = vi.fn(async (command: string, args: Record<string, unknown>): Promise<unknown> => {
    if (command === 'token_get')
      return { available, token: kept?.token ?? null, origin: kept?.origin ?? null } satisfies KeptToken;
    if (command === 'token_set') {
      if (available) kept = { token: args.token as string, origin: args.origin as string };
      return available;
    }
    if (command === 'token_clear') {
      kept = null;
      return available;
    }
    throw new Error(`unknown command ${command}`);
  });
  return { invoke, kept: () => kept };
}

describe('TokenStore in page storage', () => {
  test('keeps the token as plain text beside its origin and gives it only to that origin', async () => {
    const storage = memoryStorage();
    const tokens = createTokenStore({ isDesktop: () => false, storage });
    await tokens.setToken('t-1', SERVICE);
    expect(storage.values.get(ACCESS_TOKEN_KEY)).toBe('t-1');
    expect(storage.values.get(ACCESS_TOKEN_ORIGIN_KEY)).toBe(SERVICE);
    expect(await tokens.getToken(SERVICE)).toBe('t-1');
    expect(await tokens.getToken(OTHER)).toBeNull();
    await tokens.clear();
    expect(await tokens.getToken(SERVICE)).toBeNull();
  });

  test('without page storage there is no token', async () => {
    const tokens = createTokenStore({ isDesktop: () => false, storage: null });
    await tokens.setToken('t-1', SERVICE);
    expect(await tokens.getToken(SERVICE)).toBeNull();
  });
});

describe('TokenStore inside the desktop host', () => {
  test('with a secret store the token never lands in page storage', async () => {
    const storage = memoryStorage();
    const host = fakeSecretHost(true);
    const tokens = createTokenStore({ isDesktop: () => true, invoke: host.invoke as never, storage });
    await tokens.setToken('t-1', SERVICE);
    expect(host.kept()).toEqual({ token: 't-1', origin: SERVICE });
    expect(storage.values.size).toBe(0);
    expect(await tokens.getToken(SERVICE)).toBe('t-1');
    expect(await tokens.getToken(OTHER)).toBeNull();
    await tokens.clear();
    expect(await tokens.getToken(SERVICE)).toBeNull();
  });

  test('without a secret store page storage keeps the login', async () => {
    const storage = memoryStorage();
    const tokens = createTokenStore({ isDesktop: () => true, invoke: fakeSecretHost(false).invoke as never, storage });
    await tokens.setToken('t-1', SERVICE);
    expect(storage.values.get(ACCESS_TOKEN_KEY)).toBe('t-1');
    expect(await tokens.getToken(SERVICE)).toBe('t-1');
  });

  test('a token kept in page storage moves into a secret store that appeared', async () => {
    const storage = memoryStorage();
    await createTokenStore({ isDesktop: () => false, storage }).setToken('t-1', SERVICE);
    const host = fakeSecretHost(true);
    const tokens = createTokenStore({ isDesktop: () => true, invoke: host.invoke as never, storage });
    expect(await tokens.getToken(SERVICE)).toBe('t-1');
    expect(host.kept()).toEqual({ token: 't-1', origin: SERVICE });
    expect(storage.values.size).toBe(0);
  });

  test('a page the host refuses (the stage) falls back to page storage', async () => {
    const storage = memoryStorage();
    const invoke = vi.fn().mockRejectedValue('Доступ запрещён: операция доступна только окну оператора');
    const tokens = createTokenStore({ isDesktop: () => true, invoke, storage });
    expect(await tokens.getToken(SERVICE)).toBeNull();
  });
});
