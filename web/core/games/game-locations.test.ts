import { describe, expect, test } from 'vitest';
import { gameBaseUrl, gameFileUrl, type GameLocationOptions } from './game-locations';

const inHost: GameLocationOptions = { desktopHost: true, host: { gameBase: 'http://127.0.0.1:4200/k3y' } };
const inHostWithoutOrigin: GameLocationOptions = { desktopHost: true, host: {} };
const inBrowser: GameLocationOptions = { desktopHost: false, devServer: 'http://localhost:5174/' };

describe('gameBaseUrl', () => {
  test.each<[string, GameLocationOptions, string, string]>([
    ['inside the host', inHost, 'com.tarvelo.quiz', 'http://127.0.0.1:4200/k3y/com.tarvelo.quiz'],
    ['inside the host without a game origin', inHostWithoutOrigin, 'com.tarvelo.quiz', 'tvpk://localhost/com.tarvelo.quiz'],
    ['outside the host', inBrowser, 'com.tarvelo.quiz', 'http://localhost:5174/g/com.tarvelo.quiz'],
    ['an id with a path in it', inHost, '../../etc', 'http://127.0.0.1:4200/k3y/..%2F..%2Fetc'],
    ['an id with a query in it', inBrowser, 'a?b#c', 'http://localhost:5174/g/a%3Fb%23c'],
    ['an id with dashes and underscores', inHost, 'my-game_2', 'http://127.0.0.1:4200/k3y/my-game_2'],
  ])('%s: %s gives %s', (_, options, gameId, base) => {
    expect(gameBaseUrl(gameId, options)).toBe(base);
  });
});

describe('gameFileUrl', () => {
  test.each([
    ['screen/index.html', 'http://127.0.0.1:4200/k3y/g1/screen/index.html'],
    ['///manifest.json', 'http://127.0.0.1:4200/k3y/g1/manifest.json'],
    ['', 'http://127.0.0.1:4200/k3y/g1/'],
  ])('%j lies at %s', (path, url) => {
    expect(gameFileUrl('g1', path, inHost)).toBe(url);
  });
});
