import { createHash, createHmac } from 'node:crypto';
import { describe, expect, test } from 'vitest';
import { hmacSha256, sha256 } from './hmac-sha256';

const bytes = (text: string) => new TextEncoder().encode(text);
const hex = (data: Uint8Array) => Buffer.from(data).toString('hex');

// Lengths around the 55/56/64-byte padding edges, where a hand-written digest goes wrong.
const lengths = [0, 1, 3, 55, 56, 63, 64, 65, 119, 120, 200];

describe('sha256', () => {
  test.each(lengths)('agrees with the platform for %i bytes', (length) => {
    const data = bytes('ж'.repeat(length)).slice(0, length);
    expect(hex(sha256(data))).toBe(createHash('sha256').update(data).digest('hex'));
  });
});

describe('hmacSha256', () => {
  test.each([
    ['a short key', 'k3y'],
    ['a key of one block', 'k'.repeat(64)],
    ['a key longer than a block', 'k'.repeat(65)],
  ])('agrees with the platform for %s', (_, key) => {
    for (const length of lengths) {
      const message = bytes('m'.repeat(length));
      expect(hex(hmacSha256(bytes(key), message))).toBe(createHmac('sha256', key).update(message).digest('hex'));
    }
  });
});
