import { describe, expect, test } from 'vitest';
import { createHmac } from 'node:crypto';
import { gameBaseUrl, gameFileUrl, gameToken, type GameLocationOptions } from './game-locations';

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

describe('gameBaseUrl with a game key', () => {
  const keyed: GameLocationOptions = { desktopHost: true, host: { gameBase: 'http://127.0.0.1:4200/s/', gameKey: 'k3y' } };
  // The host checks the same keyed hash of the id as it stands in the address.
  const token = (encodedId: string) => createHmac('sha256', 'k3y').update(encodedId).digest('hex').slice(0, 32);

  test.each([
    ['com.tarvelo.quiz', 'com.tarvelo.quiz'],
    ['../../etc', '..%2F..%2Fetc'],
  ])('%s lies under its own token', (gameId, encoded) => {
    expect(gameBaseUrl(gameId, keyed)).toBe(`http://127.0.0.1:4200/s/${token(encoded)}/${encoded}`);
  });

  test('no two games share a token', () => {
    expect(gameToken('k3y', 'a')).not.toBe(gameToken('k3y', 'b'));
    expect(gameToken('k3y', 'a')).not.toBe(gameToken('other', 'a'));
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
