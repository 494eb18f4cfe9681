/** The first 33 bytes of a PNG of the given size: its signature and header chunk, no pixels. */
export function pngHeader(width: number, height: number): Uint8Array<ArrayBuffer> {
  const bytes = new Uint8Array(33);
  bytes.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
  const view = new DataView(bytes.buffer);
  view.setUint32(16, width);
  view.setUint32(20, height);
  bytes.set([8, 2], 24);
  return bytes;
}

export const TOO_LARGE_20000 =
  'Изображение 20000 × 20000 пикселей (400 Мп) слишком большое для показа — допустимо не больше 100 Мп';
