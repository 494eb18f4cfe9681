import { expect, test } from 'vitest';
import { httpAddress, serviceAddress } from './safe-address';

const BASE = 'https://svc.example/api/v1';

test.each<[unknown, string | null]>([
  ['https://cdn.example/p/1.jpg', 'https://cdn.example/p/1.jpg'],
  ['HTTP://cdn.example/p/1.jpg', 'http://cdn.example/p/1.jpg'],
  ['/storage/chat/1.jpg', 'https://svc.example/storage/chat/1.jpg'],
  ['storage/1.jpg', 'https://svc.example/storage/1.jpg'],
  ['javascript:alert(1)', null],
  [' javascript:alert(1)', null],
  ['JaVaScRiPt:alert(1)', null],
  ['data:image/svg+xml,<svg onload=alert(1)>', null],
  ['vbscript:msgbox', null],
  ['file:///etc/passwd', null],
  ['', null],
  [null, null],
  [42, null],
])('%j from the service becomes %j', (address, expected) => {
  expect(serviceAddress(address, BASE)).toBe(expected);
});

test('a base address that is not http(s) yields no address to use', () => {
  expect(httpAddress('javascript:alert(1)//chat/site-qr')).toBeNull();
  expect(httpAddress('https://svc.example/api/v1/chat/site-qr')).toBe('https://svc.example/api/v1/chat/site-qr');
});
