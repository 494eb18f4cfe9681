// Pictures of huge dimensions in small files, made at test time: nothing that large is kept in the
// repository.
import { createWriteStream } from 'node:fs';
import { once } from 'node:events';
import { crc32, createDeflate } from 'node:zlib';

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const tail = Buffer.alloc(4);
  tail.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, tail]);
}

/**
 * A whole, valid PNG of `width` x `height` black RGB pixels: rows of zeros compress about a
 * thousandfold, so 20000 x 20000 takes some 1.2 MB on disk and 1.6 GB once decoded.
 */
export async function writeBlackPng(path, width, height) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const deflate = createDeflate({ level: 9 });
  const compressed = [];
  deflate.on('data', (data) => compressed.push(data));
  const ended = once(deflate, 'end');
  // Each row: its filter byte, then three zero bytes a pixel.
  const rows = Buffer.alloc((width * 3 + 1) * 64);
  for (let row = 0; row < height; row += 64) {
    const part = rows.subarray(0, (width * 3 + 1) * Math.min(64, height - row));
    if (!deflate.write(part)) await once(deflate, 'drain');
  }
  deflate.end();
  await ended;
  const file = createWriteStream(path);
  file.write(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]));
  file.write(chunk('IHDR', header));
  file.write(chunk('IDAT', Buffer.concat(compressed)));
  file.end(chunk('IEND', Buffer.alloc(0)));
  await once(file, 'close');
}

/** The start of a progressive JPEG of `width` x `height`: its frame header and no scan, as far as a size goes. */
export function progressiveJpegHeader(width, height) {
  const frame = Buffer.from([0xff, 0xc2, 0x00, 0x11, 0x08, 0, 0, 0, 0, 0x03, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1]);
  frame.writeUInt16BE(height, 5);
  frame.writeUInt16BE(width, 7);
  const jfif = Buffer.from([0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0]);
  return Buffer.concat([Buffer.from([0xff, 0xd8]), jfif, frame, Buffer.from([0xff, 0xd9])]);
}
