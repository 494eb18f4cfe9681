import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { startStoreDouble, type StoreDouble } from '../../../tests/service-double/store-double.mjs';
import { ApiError } from '../../core/api/api-error';
import { createPageTokenStore } from '../../core/api/token-store';
import { ServerApi } from './server-api';

// The console's client against the online-service double whose catalog answer drips or stalls
// after its headers. The deadlines are shortened so that the test need not wait a minute; which
// one ends the answer is the one the case names, since the other lies far beyond it. The catalog
// is about a kilobyte: dripped at 2 bytes every 200 ms it would take minutes to be whole.

const BUDGET_MS = 30_000;
const LATE = 'Не удалось связаться с сервером (сервер не отвечает). Проверьте подключение к интернету.';

async function until(probe: () => boolean, what: string): Promise<void> {
  const started = Date.now();
  while (!probe()) {
    if (Date.now() - started > BUDGET_MS) throw new Error(`waited in vain for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

let service: StoreDouble;
beforeAll(async () => {
  service = await startStoreDouble();
});
afterAll(async () => {
  await service?.close();
});

describe('a catalog the service answers too slowly', () => {
  test.each([
    ['2 bytes every 200 ms, past the whole answer deadline', { bytes: 2, everyMs: 200 }, { totalMs: 5_000 }],
    ['its headers and then nothing, past the wait for a byte', { bytes: 2, everyMs: 3_600_000 }, { idleMs: 2_000 }],
  ])(
    '%s ends with the status-0 error before the answer is whole',
    { timeout: BUDGET_MS * 2 },
    async (_, drip, deadlines) => {
      service.heal();
      service.drip('GET', /^\/catalog$/, drip);
      const before = service.dripped.length;
      const api = new ServerApi({ baseUrl: service.apiBase, tokenStore: createPageTokenStore(null), deadlines });
      const error = await api.catalog().catch((failure: unknown) => failure);
      expect(error).toBeInstanceOf(ApiError);
      expect(error).toMatchObject({ message: LATE, status: 0 });
      await until(() => service.dripped[before]?.ended != null, 'the double to see the request end');
      const answer = service.dripped[before]!;
      expect(answer.ended).toBe('dropped');
      expect(answer.sent).toBeLessThan(answer.size);
    },
  );

  test('the same catalog dripped within the deadlines is read whole', { timeout: BUDGET_MS * 2 }, async () => {
    service.heal();
    service.drip('GET', /^\/catalog$/, { bytes: 256, everyMs: 5 });
    const api = new ServerApi({ baseUrl: service.apiBase, tokenStore: createPageTokenStore(null) });
    const { games, faults } = await api.catalog();
    expect([games.length, faults]).toEqual([3, '']);
    expect(service.dripped.at(-1)?.ended).toBe('whole');
  });
});
