import { describe, expect, test, vi } from 'vitest';
import { gameBaseUrl, gameFileUrl, type GameLocationOptions } from './game-locations';

const hostAnswering = (answer: (gameId: string) => Promise<unknown>) => ({
  invoke: vi.fn((command: string, args?: Record<string, unknown>) => {
    expect(command).toBe('game_origin');
    return answer(String(args?.gameId)) as Promise<never>;
  }),
});

const inHost: GameLocationOptions = {
  desktopHost: true,
  host: hostAnswering(async (gameId) => `http://127.0.0.1:4200/s3/t0k/${gameId}/`),
};
const inBrowser: GameLocationOptions = { desktopHost: false, devServer: 'http://localhost:5174/' };

describe('gameBaseUrl', () => {
  test.each<[string, GameLocationOptions, string, string | null]>([
    [
      'inside the host: the address the host names',
      inHost,
      'com.tarvelo.quiz',
      'http://127.0.0.1:4200/s3/t0k/com.tarvelo.quiz',
    ],
    ['outside the host', inBrowser, 'com.tarvelo.quiz', 'http://localhost:5174/g/com.tarvelo.quiz'],
    ['an id with a query in it', inBrowser, 'a?b#c', 'http://localhost:5174/g/a%3Fb%23c'],
    ['an id with a path in it', inBrowser, '../../etc', 'http://localhost:5174/g/..%2F..%2Fetc'],
    [
      'a game the host does not know',
      { desktopHost: true, host: hostAnswering(() => Promise.reject('Игра не установлена')) },
      'g1',
      null,
    ],
    ['a host that answers no address', { desktopHost: true, host: hostAnswering(async () => 42) }, 'g1', null],
    ['a host without its bridge', { desktopHost: true }, 'g1', null],
  ])('%s', async (_, options, gameId, base) => {
    expect(await gameBaseUrl(gameId, options)).toBe(base);
  });

  test('asks the host every time: a game installed again lies on another origin', async () => {
    let origin = 4200;
    const host = hostAnswering(async (gameId) => `http://127.0.0.1:${origin++}/s/${gameId}`);
    expect(await gameBaseUrl('g1', { desktopHost: true, host })).toBe('http://127.0.0.1:4200/s/g1');
    expect(await gameBaseUrl('g1', { desktopHost: true, host })).toBe('http://127.0.0.1:4201/s/g1');
  });
});

describe('gameFileUrl', () => {
  test.each([
    ['screen/index.html', 'http://127.0.0.1:4200/s3/t0k/g1/screen/index.html'],
    ['///manifest.json', 'http://127.0.0.1:4200/s3/t0k/g1/manifest.json'],
    ['', 'http://127.0.0.1:4200/s3/t0k/g1/'],
  ])('%j lies at %s', async (path, url) => {
    expect(await gameFileUrl('g1', path, inHost)).toBe(url);
  });

  test('no address for a game the host does not know', async () => {
    const host = hostAnswering(() => Promise.reject('Игра не установлена'));
    expect(await gameFileUrl('g1', 'manifest.json', { desktopHost: true, host })).toBeNull();
  });
});
