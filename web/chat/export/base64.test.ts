import { expect, test } from 'vitest';
import { BASE64_SLICE, bytesToBase64 } from './base64';

const bytes = (n: number) => Uint8Array.from({ length: n }, (_, i) => (i * 7 + 3) & 0xff);

test.each([0, 1, 2, 3, BASE64_SLICE - 1, BASE64_SLICE, BASE64_SLICE + 1, 3 * BASE64_SLICE + 2, 400_000])(
  '%i bytes encode as one standard base64 text',
  (n) => {
    const data = bytes(n);
    expect(bytesToBase64(data)).toBe(Buffer.from(data).toString('base64'));
  },
);
