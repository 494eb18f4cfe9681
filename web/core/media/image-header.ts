/**
 * What the first bytes of a file say about the picture in it. Only headers are read, never pixel
 * data: a small file can unpack into a bitmap of gigabytes, and decoding it to learn that is the
 * very harm to be avoided. The host reads imports with a twin of this reader, checked against the
 * same table of cases (tests/fixtures/image-headers.json).
 */
export type ImageHeader =
  /** Not a raster format the web engine decodes: anything else, an SVG drawing included. */
  | { kind: 'not_image' }
  | { kind: 'image'; format: ImageFormat; width: number; height: number }
  /** Signed as a picture, but its size cannot be read within the bounds (cut short or malformed). */
  | { kind: 'damaged'; format: ImageFormat }
  /** The bytes could not be read at all. */
  | { kind: 'unread'; format?: ImageFormat };

export type ImageFormat = 'PNG' | 'JPEG' | 'GIF' | 'WebP' | 'BMP' | 'ICO' | 'AVIF';

/** Up to `length` bytes at `offset`: fewer where the data ends, none past it; throws when they cannot be read. */
export type ByteRange = (offset: number, length: number) => Promise<Uint8Array>;

/** The reader asks for at most this many windows of this size; a size not found within them reads as damaged. */
export const HEADER_WINDOW = 64 * 1024;
export const HEADER_READS = 64;

/** The most pixels (width times height) a picture may have to be imported and drawn. */
export const MAX_IMAGE_PIXELS = 100_000_000;

export const DAMAGED_IMAGE = 'Изображение повреждено: не удалось прочитать его размер';

class Cursor {
  private start = 0;
  private window: Uint8Array = new Uint8Array(0);
  private reads = 0;
  failed = false;
  /** More was asked for than the reads allow: what lies beyond is unknown, not absent. */
  spent = false;

  constructor(private readonly read: ByteRange) {}

  /** The bytes at [offset, offset + length), or null when the data ends first, the reads are spent or the source fails. */
  async bytes(offset: number, length: number): Promise<Uint8Array | null> {
    if (!this.covers(offset, length) && (!(await this.fill(offset, length)) || this.window.length < length)) {
      return null;
    }
    return this.window.subarray(offset - this.start, offset - this.start + length);
  }

  /** Whatever lies at the start, up to `length` bytes. */
  async head(length: number): Promise<Uint8Array> {
    if (!(await this.fill(0, length))) return new Uint8Array(0);
    return this.window.subarray(0, Math.min(length, this.window.length));
  }

  private covers(offset: number, length: number): boolean {
    return offset >= this.start && this.window.length - (offset - this.start) >= length;
  }

  private async fill(offset: number, length: number): Promise<boolean> {
    if (this.failed) return false;
    if (this.reads >= HEADER_READS) {
      this.spent = true;
      return false;
    }
    this.reads += 1;
    try {
      this.window = await this.read(offset, Math.max(length, HEADER_WINDOW));
    } catch {
      this.failed = true;
      return false;
    }
    this.start = offset;
    return true;
  }
}

const le16 = (b: Uint8Array, at: number) => b[at]! | (b[at + 1]! << 8);
const be16 = (b: Uint8Array, at: number) => (b[at]! << 8) | b[at + 1]!;
const le24 = (b: Uint8Array, at: number) => le16(b, at) + b[at + 2]! * 0x10000;
const le32 = (b: Uint8Array, at: number) => le24(b, at) + b[at + 3]! * 0x1000000;
const be32 = (b: Uint8Array, at: number) => be16(b, at) * 0x10000 + be16(b, at + 2);
const int32 = (b: Uint8Array, at: number) => le32(b, at) | 0;
const text = (b: Uint8Array, at: number, length: number) => String.fromCharCode(...b.subarray(at, at + length));
const startsWith = (b: Uint8Array, bytes: readonly number[]) =>
  b.length >= bytes.length && bytes.every((byte, i) => b[i] === byte);

const U32_MAX = 0xffffffff;

function image(format: ImageFormat, width: number, height: number): ImageHeader {
  if (width === 0 || height === 0 || width > U32_MAX || height > U32_MAX) return { kind: 'damaged', format };
  return { kind: 'image', format, width, height };
}

/** A size that could not be read: the source failed, or the header is cut short or malformed. */
function unsized(cursor: Cursor, format: ImageFormat): ImageHeader {
  return cursor.failed ? { kind: 'unread', format } : { kind: 'damaged', format };
}

const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a] as const;

/** A PNG's size is in its first chunk, the header, right after the signature at `at`. */
async function pngAt(cursor: Cursor, at: number, format: ImageFormat): Promise<ImageHeader> {
  const b = await cursor.bytes(at + 8, 16);
  if (!b || text(b, 4, 4) !== 'IHDR') return unsized(cursor, format);
  return image(format, be32(b, 8), be32(b, 12));
}

const startsFrame = (marker: number) =>
  marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc;

/**
 * Walks the segments to the first frame header as the decoder does: whatever is not 0xFF before a
 * marker is passed over, and so are fill bytes.
 */
async function jpeg(cursor: Cursor): Promise<ImageHeader> {
  let at = 2;
  for (;;) {
    let b = await cursor.bytes(at, 1);
    if (!b) return unsized(cursor, 'JPEG');
    at += 1;
    if (b[0] !== 0xff) continue;
    do {
      b = await cursor.bytes(at, 1);
      if (!b) return unsized(cursor, 'JPEG');
      at += 1;
    } while (b[0] === 0xff);
    const marker = b[0]!;
    if (marker === 0x00 || marker === 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue;
    // Another image start, the end, or the scan before any frame header: no size to be had.
    if (marker === 0xd8 || marker === 0xd9 || marker === 0xda) return { kind: 'damaged', format: 'JPEG' };
    b = await cursor.bytes(at, 2);
    if (!b) return unsized(cursor, 'JPEG');
    const length = be16(b, 0);
    if (length < 2) return { kind: 'damaged', format: 'JPEG' };
    if (startsFrame(marker)) {
      // Length, sample precision, then the height and the width.
      const size = length < 7 ? null : await cursor.bytes(at + 3, 4);
      if (!size) return unsized(cursor, 'JPEG');
      return image('JPEG', be16(size, 2), be16(size, 0));
    }
    at += length;
  }
}

/**
 * The engine draws the first frame on a canvas the size of the logical screen, widened to the
 * frame where the frame reaches beyond it.
 */
async function gif(cursor: Cursor): Promise<ImageHeader> {
  let b = await cursor.bytes(6, 7);
  if (!b) return unsized(cursor, 'GIF');
  let width = le16(b, 0);
  let height = le16(b, 2);
  const flags = b[4]!;
  let at = 13 + ((flags & 0x80) !== 0 ? 3 << ((flags & 7) + 1) : 0);
  for (;;) {
    b = await cursor.bytes(at, 1);
    if (!b) return unsized(cursor, 'GIF');
    const block = b[0];
    if (block === 0x21) {
      // An extension: its label, then data blocks until an empty one.
      at += 2;
      let size = 0;
      do {
        b = await cursor.bytes(at, 1);
        if (!b) return unsized(cursor, 'GIF');
        size = b[0]!;
        at += 1 + size;
      } while (size !== 0);
      continue;
    }
    if (block === 0x2c) {
      b = await cursor.bytes(at + 1, 8);
      if (!b) return unsized(cursor, 'GIF');
      width = Math.max(width, le16(b, 0) + le16(b, 4));
      height = Math.max(height, le16(b, 2) + le16(b, 6));
    }
    // A frame, the trailer, or anything the decoder stops at.
    return image('GIF', width, height);
  }
}

async function webp(cursor: Cursor): Promise<ImageHeader> {
  // The first chunk's name and length, and the ten bytes of its data that hold the size.
  const b = await cursor.bytes(12, 18);
  if (!b) return unsized(cursor, 'WebP');
  const chunk = text(b, 0, 4);
  const data = b.subarray(8);
  if (chunk === 'VP8 ' && data[3] === 0x9d && data[4] === 0x01 && data[5] === 0x2a) {
    return image('WebP', le16(data, 6) & 0x3fff, le16(data, 8) & 0x3fff);
  }
  if (chunk === 'VP8L' && data[0] === 0x2f) {
    const bits = le32(data, 1);
    return image('WebP', (bits & 0x3fff) + 1, ((bits >>> 14) & 0x3fff) + 1);
  }
  if (chunk === 'VP8X') return image('WebP', le24(data, 4) + 1, le24(data, 7) + 1);
  return { kind: 'damaged', format: 'WebP' };
}

/**
 * The size in a device-independent bitmap's own header at `at`; `stacked` halves the height, which
 * an icon's bitmap counts twice (the picture and its mask). Two letters are a weak signature: a
 * header size the decoder does not know means no bitmap.
 */
async function bitmap(cursor: Cursor, at: number, stacked: boolean): Promise<ImageHeader> {
  const b = await cursor.bytes(at, 12);
  if (!b) return cursor.failed || cursor.spent ? unsized(cursor, 'BMP') : { kind: 'not_image' };
  const size = le32(b, 0);
  let width: number;
  let height: number;
  if (size === 12) {
    width = le16(b, 4);
    height = le16(b, 6);
  } else if ((size >= 16 && size <= 64) || size === 108 || size === 124) {
    if (int32(b, 4) <= 0) return { kind: 'damaged', format: 'BMP' };
    width = le32(b, 4);
    height = Math.abs(int32(b, 8));
  } else {
    return { kind: 'not_image' };
  }
  return image('BMP', width, stacked ? Math.floor(height / 2) : height);
}

const area = (header: { width: number; height: number }) => BigInt(header.width) * BigInt(header.height);

/**
 * Every entry of an icon, its largest picture counted: each is a bitmap or a whole PNG file, and
 * the directory's own sizes (at most 256) say nothing of the latter.
 */
async function icon(cursor: Cursor, count: number): Promise<ImageHeader> {
  let largest: ImageHeader = { kind: 'damaged', format: 'ICO' };
  for (let entry = 0; entry < count; entry += 1) {
    let b = await cursor.bytes(6 + entry * 16, 16);
    if (!b) return unsized(cursor, 'ICO');
    const listedWidth = b[0] || 256;
    const listedHeight = b[1] || 256;
    const offset = le32(b, 12);
    b = await cursor.bytes(offset, 8);
    if (!b) return unsized(cursor, 'ICO');
    let picture = startsWith(b, PNG_SIGNATURE)
      ? await pngAt(cursor, offset, 'ICO')
      : await bitmap(cursor, offset, true);
    if (picture.kind === 'not_image') picture = image('ICO', listedWidth, listedHeight);
    if (picture.kind !== 'image') return { kind: picture.kind === 'unread' ? 'unread' : 'damaged', format: 'ICO' };
    if (largest.kind !== 'image' || area(picture) > area(largest)) largest = picture;
  }
  return largest.kind === 'image' ? { ...largest, format: 'ICO' } : largest;
}

const MAX_BOXES = 4096;
const MAX_BOX_DEPTH = 8;

/** ISO base media boxes: what the walk found and how far it may go. */
interface BoxWalk {
  cursor: Cursor;
  largest: ImageHeader;
  boxes: number;
  over: boolean;
}

function take(walk: BoxWalk, width: number, height: number): void {
  const found = image('AVIF', width, height);
  if (found.kind !== 'image') return;
  if (walk.largest.kind !== 'image' || area(found) > area(walk.largest)) walk.largest = found;
}

/** 16.16 fixed point, rounded up to whole pixels. */
const whole = (fixed: number) => Math.ceil(fixed / 0x10000);

/**
 * Every size a picture item (its spatial extent) or a track (its header) states, the largest
 * counted: a grid's own extent is its whole picture, and a sequence draws at its track's size.
 */
async function walkBoxes(walk: BoxWalk, from: number, to: number, depth: number): Promise<void> {
  for (let at = from; at < to && !walk.over;) {
    // The data may simply end here; a box cut short is judged alike, by what was found.
    walk.boxes += 1;
    walk.over = walk.boxes > MAX_BOXES;
    const b = walk.over ? null : await walk.cursor.bytes(at, 16);
    if (!b) return;
    let size = be32(b, 0);
    let body = at + 8;
    if (size === 1) {
      size = be32(b, 8) * 0x100000000 + be32(b, 12);
      body = at + 16;
    }
    const end = size === 0 ? to : at + size;
    if (end < body || end > to) return;
    const type = text(b, 4, 4);
    if (depth < MAX_BOX_DEPTH && ['moov', 'trak', 'iprp', 'ipco'].includes(type)) {
      await walkBoxes(walk, body, end, depth + 1);
    } else if (depth < MAX_BOX_DEPTH && type === 'meta') {
      await walkBoxes(walk, body + 4, end, depth + 1);
    } else if (type === 'ispe') {
      const extent = await walk.cursor.bytes(body + 4, 8);
      if (extent) take(walk, be32(extent, 0), be32(extent, 4));
    } else if (type === 'tkhd') {
      const version = await walk.cursor.bytes(body, 1);
      const sizes = version && (await walk.cursor.bytes(body + (version[0] === 1 ? 88 : 76), 8));
      if (sizes) take(walk, whole(be32(sizes, 0)), whole(be32(sizes, 4)));
    }
    at = end;
  }
}

function namesBrand(brands: Uint8Array, brand: string): boolean {
  for (let at = 0; at + 4 <= brands.length; at += 4) if (text(brands, at, 4) === brand) return true;
  return false;
}

/** An ISO base media file is a picture for the engine only when it is AVIF; an MP4 video is not. */
async function isoMedia(cursor: Cursor, head: Uint8Array): Promise<ImageHeader> {
  const ftyp = be32(head, 0);
  const b = ftyp < 16 || ftyp > 4096 ? null : await cursor.bytes(8, ftyp - 8);
  if (!b) return { kind: 'not_image' };
  // The major brand, the minor version, then the compatible brands.
  const major = text(b, 0, 4);
  const compatible = b.subarray(8);
  const avif = major === 'avif' || major === 'avis' || namesBrand(compatible, 'avif') || namesBrand(compatible, 'avis');
  if (!avif) return { kind: 'not_image' };
  const walk: BoxWalk = { cursor, largest: { kind: 'damaged', format: 'AVIF' }, boxes: 0, over: false };
  await walkBoxes(walk, ftyp, Number.MAX_SAFE_INTEGER, 0);
  // Boxes beyond the bounds may state a larger size than any found.
  if (walk.over || cursor.spent || cursor.failed) return unsized(cursor, 'AVIF');
  return walk.largest;
}

export async function readImageHeader(read: ByteRange): Promise<ImageHeader> {
  const cursor = new Cursor(read);
  const head = await cursor.head(16);
  if (cursor.failed) return { kind: 'unread' };
  if (startsWith(head, PNG_SIGNATURE)) return pngAt(cursor, 0, 'PNG');
  if (startsWith(head, [0xff, 0xd8, 0xff])) return jpeg(cursor);
  if (head.length >= 6 && (text(head, 0, 6) === 'GIF87a' || text(head, 0, 6) === 'GIF89a')) return gif(cursor);
  if (head.length >= 12 && text(head, 0, 4) === 'RIFF' && text(head, 8, 4) === 'WEBP') return webp(cursor);
  if (head.length >= 12 && text(head, 4, 4) === 'ftyp') return isoMedia(cursor, head);
  if (startsWith(head, [0x42, 0x4d])) return bitmap(cursor, 14, false);
  // An icon or a cursor: two zero bytes, the type, and a count that no box name can spell.
  if (head.length >= 6 && head[0] === 0 && head[1] === 0 && (le16(head, 2) === 1 || le16(head, 2) === 2)) {
    const count = le16(head, 4);
    if (count >= 1 && count <= 256) return icon(cursor, count);
  }
  return { kind: 'not_image' };
}

/** The bytes of data the page holds, read slice by slice. */
export function blobRange(blob: Blob): ByteRange {
  return async (offset, length) => new Uint8Array(await blob.slice(offset, offset + length).arrayBuffer());
}

/**
 * Millions of pixels with one decimal, rounded up so that a picture just over the limit never
 * reads as the limit itself.
 */
function megapixels(pixels: bigint): string {
  const tenths = pixels / 100_000n + (pixels % 100_000n !== 0n ? 1n : 0n);
  return tenths % 10n === 0n ? `${tenths / 10n}` : `${tenths / 10n},${tenths % 10n}`;
}

/** Why a picture may not be imported or drawn, in the operator's words; null when it may. */
export function imageRefusal(header: ImageHeader): string | null {
  if (header.kind === 'damaged') return DAMAGED_IMAGE;
  if (header.kind !== 'image') return null;
  const pixels = area(header);
  if (pixels <= BigInt(MAX_IMAGE_PIXELS)) return null;
  return `Изображение ${header.width} × ${header.height} пикселей (${megapixels(pixels)} Мп) слишком большое для показа — допустимо не больше ${megapixels(BigInt(MAX_IMAGE_PIXELS))} Мп`;
}
