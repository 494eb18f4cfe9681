// @vitest-environment happy-dom
import { describe, expect, test } from 'vitest';
import { onlineServiceBaseOf, pageConsoleEnv } from './console-env';

describe('the online-service base', () => {
  test.each([
    ['', 'https://built.in/api/v1'],
    ['?server=', ''],
    ['?server', ''],
    ['?server=http%3A%2F%2F127.0.0.1%3A9%2Fapi%2Fv1', 'http://127.0.0.1:9/api/v1'],
    ['?other=1&server=', ''],
  ])('the page address %j gives %j', (search, base) => {
    expect(onlineServiceBaseOf(search, 'https://built.in/api/v1')).toBe(base);
  });
});

describe('the page environment', () => {
  test('in local mode has no service client; otherwise one on the base', () => {
    expect(pageConsoleEnv('?server=').serviceClient).toBeNull();
    expect(pageConsoleEnv('?server=https%3A%2F%2Fsvc.example%2Fapi%2Fv1').serviceClient?.baseUrl).toBe(
      'https://svc.example/api/v1',
    );
  });
});
