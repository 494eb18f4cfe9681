import { describe, expect, test } from 'vitest';
import { gameSiteUrl, serviceAddress, siteBaseOf } from './service-address';

const REAL = 'https://service.tarvelo.example/api/v1';
const DOUBLE = 'http://127.0.0.1:4100/api/v1';

describe('serviceAddress', () => {
  test.each<[string, unknown, string, string]>([
    ['https passes', 'https://cdn.example/c.png', REAL, 'https://cdn.example/c.png'],
    ['plain http from a real service is refused', 'http://cdn.example/c.png', REAL, ''],
    ['loopback http from a real service is refused', 'http://127.0.0.1:4100/c.png', REAL, ''],
    [
      'loopback http from a loopback double passes',
      'http://127.0.0.1:4100/c.png',
      DOUBLE,
      'http://127.0.0.1:4100/c.png',
    ],
    ['another host over http from a double is refused', 'http://cdn.example/c.png', DOUBLE, ''],
    ['a script address is refused', 'javascript:alert(1)', DOUBLE, ''],
    ['a data address is refused', 'data:image/png;base64,AAAA', REAL, ''],
    ['a relative address is refused', '/covers/c.png', REAL, ''],
    ['not text', 42, REAL, ''],
  ])('%s', (_, address, base, expected) => {
    expect(serviceAddress(address, base)).toBe(expected);
  });
});

describe('the site links', () => {
  test.each<[string, string]>([
    [REAL, 'https://service.tarvelo.example'],
    [`${REAL}/`, 'https://service.tarvelo.example'],
    ['https://service.tarvelo.example/v2', 'https://service.tarvelo.example/v2'],
    ['', ''],
  ])('the site of %j is %j', (base, site) => {
    expect(siteBaseOf(base)).toBe(site);
  });

  test('a slug stays one encoded path segment', () => {
    expect(gameSiteUrl('https://service.tarvelo.example', '../admin?x=1')).toBe(
      'https://service.tarvelo.example/games/..%2Fadmin%3Fx%3D1',
    );
    expect(gameSiteUrl('https://service.tarvelo.example', '')).toBe('');
    expect(gameSiteUrl('', 'quiz')).toBe('');
  });
});
