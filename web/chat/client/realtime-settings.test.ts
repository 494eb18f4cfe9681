import { expect, test } from 'vitest';
import { BUILT_IN_REALTIME, operatorRealtimeConfig, stageRealtimeConfig } from './realtime-settings';

const BUILT_IN = { host: BUILT_IN_REALTIME.host, port: 443, scheme: 'https', key: BUILT_IN_REALTIME.key };

test('the built-in key is 32 lower-case hexadecimal characters and the host is the service host', () => {
  expect(BUILT_IN_REALTIME.key).toMatch(/^[0-9a-f]{32}$/);
  expect(BUILT_IN_REALTIME.host).toBe('service.tarvelo.example');
});

test.each<[string, unknown, unknown]>([
  ['no page object', undefined, BUILT_IN],
  ['an empty object', {}, BUILT_IN],
  [
    'a full override',
    { host: '127.0.0.1', port: 6001, scheme: 'http', key: 'k' },
    { host: '127.0.0.1', port: 6001, scheme: 'http', key: 'k' },
  ],
  ['an empty host: polling only', { host: '' }, null],
  ['values of the wrong kind', { host: 5, port: '80', scheme: null, key: {} }, BUILT_IN],
  ['a port out of range', { port: 70000 }, BUILT_IN],
])('%s', (_, page, expected) => {
  expect(stageRealtimeConfig(page as never)).toEqual(expected);
});

test.each<[string, unknown, unknown]>([
  ['no page object', undefined, { ...BUILT_IN, authEndpoint: 'https://svc.example/api/v1/broadcasting/auth' }],
  [
    "the tests' push service",
    { host: '127.0.0.1', port: 6001, scheme: 'http', key: 'k' },
    {
      host: '127.0.0.1',
      port: 6001,
      scheme: 'http',
      key: 'k',
      authEndpoint: 'https://svc.example/api/v1/broadcasting/auth',
    },
  ],
  ['an empty host: polling only', { host: '' }, null],
])('the operator panel authorises its private channels at the service base address: %s', (_, page, expected) => {
  expect(operatorRealtimeConfig('https://svc.example/api/v1//', page as never)).toEqual(expected);
});
