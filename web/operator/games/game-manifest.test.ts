import { afterEach, describe, expect, test, vi } from 'vitest';
import { createGameManifests } from './game-manifest';

const json = (value: unknown, status = 200) => new Response(JSON.stringify(value), { status });

function manifests(...answers: (() => Promise<Response>)[]) {
  const fetchImpl = vi.fn((_url: string | URL | Request, _init?: RequestInit) => answers.shift()!());
  const store = createGameManifests({
    fetchImpl: fetchImpl as typeof fetch,
    fileUrl: (id, path) => `http://games/${id}/${path}`,
  });
  return { store, fetchImpl };
}

afterEach(() => vi.useRealTimers());

describe('fetchGameManifest', () => {
  test('asks for manifest.json without a stored copy and keeps the answer for the page', async () => {
    const { store, fetchImpl } = manifests(async () => json({ id: 'g', name: 'Квиз' }));
    const [first, second] = await Promise.all([store.fetch('g'), store.fetch('g')]);
    expect(first).toEqual({ id: 'g', name: 'Квиз' });
    expect(await store.fetch('g')).toBe(first);
    expect(second).toBe(first);
    expect(fetchImpl).toHaveBeenCalledTimes(1);
    expect(fetchImpl.mock.calls[0]![0]).toBe('http://games/g/manifest.json');
    expect(fetchImpl.mock.calls[0]![1]).toMatchObject({ cache: 'no-cache' });
  });

  test.each<[string, () => Promise<Response>]>([
    ['a failed status', async () => json({ id: 'g' }, 404)],
    ['a body that is not JSON', async () => new Response('<html>')],
    ['a manifest without a string id', async () => json({ id: 7 })],
    ['a network failure', async () => Promise.reject(new TypeError('Failed to fetch'))],
  ])('%s gives null, and the game is asked again next time', async (_, failing) => {
    const { store, fetchImpl } = manifests(failing, async () => json({ id: 'g' }));
    expect(await store.fetch('g')).toBeNull();
    expect(await store.fetch('g')).toEqual({ id: 'g' });
    expect(fetchImpl).toHaveBeenCalledTimes(2);
  });

  test('a game that does not answer within 2500 ms gives null', async () => {
    vi.useFakeTimers();
    const hanging = (_url: unknown, init?: RequestInit) =>
      new Promise<Response>((_, reject) =>
        init!.signal!.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError'))),
      );
    const store = createGameManifests({ fetchImpl: hanging as typeof fetch, fileUrl: () => 'http://games/x' });
    const answer = store.fetch('g');
    await vi.advanceTimersByTimeAsync(2499);
    let settled = false;
    void answer.then(() => (settled = true));
    await Promise.resolve();
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await answer).toBeNull();
  });

  test('installing or removing a game forgets what was read of it', async () => {
    const { store } = manifests(
      async () => json({ id: 'g', version: '1' }),
      async () => json({ id: 'g', version: '2' }),
    );
    expect(await store.fetch('g')).toMatchObject({ version: '1' });
    store.forget('g');
    expect(await store.fetch('g')).toMatchObject({ version: '2' });
  });
});
