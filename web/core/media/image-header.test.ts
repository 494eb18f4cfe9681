import { readFileSync } from 'node:fs';
import { describe, expect, test } from 'vitest';
import { HEADER_READS, HEADER_WINDOW, blobRange, imageRefusal, readImageHeader, type ByteRange } from './image-header';

type Part = string | { text: string } | { zeros: number } | { repeat: Part[]; times: number };
interface HeaderCase {
  name: string;
  bytes: Part[];
  kind: string;
  format?: string;
  width?: number;
  height?: number;
  refusal: string | null;
}

// The host's reader is checked against the same table, so the host and the pages judge every picture alike.
const table = JSON.parse(
  readFileSync(new URL('../../../tests/fixtures/image-headers.json', import.meta.url), 'utf8'),
) as { cases: HeaderCase[] };

function expand(parts: Part[]): Uint8Array<ArrayBuffer> {
  const chunks: Uint8Array[] = [];
  for (const part of parts) {
    if (typeof part === 'string') chunks.push(Uint8Array.from(Buffer.from(part.replace(/ /g, ''), 'hex')));
    else if ('text' in part) chunks.push(Uint8Array.from(Buffer.from(part.text, 'latin1')));
    else if ('zeros' in part) chunks.push(new Uint8Array(part.zeros));
    else {
      const once = expand(part.repeat);
      for (let time = 0; time < part.times; time += 1) chunks.push(once);
    }
  }
  return new Uint8Array(Buffer.concat(chunks));
}

/** A source over bytes in memory that counts what it is asked for. */
function counted(bytes: Uint8Array) {
  const asked = { reads: 0, longest: 0 };
  const read: ByteRange = async (offset, length) => {
    asked.reads += 1;
    asked.longest = Math.max(asked.longest, length);
    return bytes.subarray(offset, offset + length);
  };
  return { read, asked };
}

describe('the picture header reader', () => {
  test.each(table.cases.map((c) => [c.name, c] as const))('%s', async (_name, c) => {
    const { read, asked } = counted(expand(c.bytes));
    const header = await readImageHeader(read);
    const expected =
      c.kind === 'image'
        ? { kind: c.kind, format: c.format, width: c.width, height: c.height }
        : c.kind === 'damaged'
          ? { kind: c.kind, format: c.format }
          : { kind: c.kind };
    expect(header).toEqual(expected);
    expect(imageRefusal(header)).toBe(c.refusal);
    expect(asked.reads).toBeLessThanOrEqual(HEADER_READS);
    expect(asked.longest).toBeLessThanOrEqual(HEADER_WINDOW);
  });

  test('a source that fails, at the start or in the middle of a walk, reads as unread and refuses nothing', async () => {
    const failing: ByteRange = () => Promise.reject(new Error('gone'));
    expect(await readImageHeader(failing)).toEqual({ kind: 'unread' });
    const jpeg = expand(['ffd8 ffe1 ffff', { zeros: 65533 }]);
    const header = await readImageHeader(async (offset, length) => {
      if (offset !== 0) throw new Error('gone');
      return jpeg.subarray(0, length);
    });
    expect(header).toEqual({ kind: 'unread', format: 'JPEG' });
    expect(imageRefusal(header)).toBeNull();
  });

  test('data the page holds is read slice by slice, never whole', async () => {
    const bytes = expand(table.cases.find((c) => c.name === 'a 20000 x 20000 PNG')!.bytes);
    const blob = new Blob([bytes, new Uint8Array(1 << 20)]);
    const sliced: number[] = [];
    const slice = blob.slice.bind(blob);
    blob.slice = (start?: number, end?: number) => {
      sliced.push((end ?? blob.size) - (start ?? 0));
      return slice(start, end);
    };
    expect(await readImageHeader(blobRange(blob))).toMatchObject({ width: 20000, height: 20000 });
    expect(Math.max(...sliced)).toBeLessThanOrEqual(HEADER_WINDOW);
  });
});
