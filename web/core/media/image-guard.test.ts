import { describe, expect, test, vi } from 'vitest';
import { computed } from 'vue';
import { createImageGuard } from './image-guard';
import type { ByteRange } from './image-header';
import { TOO_LARGE_20000, pngHeader } from './testing/picture-headers';

const files: Record<string, Uint8Array | undefined> = {
  '/data/media/huge.png': pngHeader(20000, 20000),
  '/data/media/photo.png': pngHeader(4000, 3000),
  '/data/media/broken.png': pngHeader(4000, 3000).subarray(0, 18),
  '/data/media/drawing.svg': new TextEncoder().encode('<svg xmlns="http://www.w3.org/2000/svg"/>'),
};

function guardOver(reads = vi.fn()) {
  const rangeOf =
    (path: string): ByteRange =>
    async (offset, length) => {
      reads(path);
      const bytes = files[path];
      if (!bytes) throw new Error('HTTP 404');
      return bytes.subarray(offset, offset + length);
    };
  return { guard: createImageGuard(rangeOf), reads };
}

describe('the guard over pictures a page draws', () => {
  test.each([
    ['/data/media/huge.png', { state: 'refused', message: TOO_LARGE_20000 }],
    [
      '/data/media/broken.png',
      { state: 'refused', message: 'Изображение повреждено: не удалось прочитать его размер' },
    ],
    ['/data/media/photo.png', { state: 'drawable' }],
    ['/data/media/drawing.svg', { state: 'drawable' }],
    ['/data/media/gone.png', { state: 'unavailable' }],
  ])('%s', async (path, verdict) => {
    expect(await guardOver().guard.check(path)).toEqual(verdict);
  });

  test('a path is read once however often it is asked for, and shows nothing until its verdict is in', async () => {
    const { guard, reads } = guardOver();
    const shown = computed(() => guard.verdictOf('/data/media/huge.png').state);
    expect(shown.value).toBe('checking');
    await Promise.all([guard.check('/data/media/huge.png'), guard.check('/data/media/huge.png')]);
    expect(shown.value).toBe('refused');
    await guard.check('/data/media/huge.png');
    expect(reads).toHaveBeenCalledTimes(1);
  });

  test('a file that could not be read is read again when asked for again, and is judged by what it holds then', async () => {
    const { guard } = guardOver();
    expect(await guard.check('/data/media/later.png')).toEqual({ state: 'unavailable' });
    files['/data/media/later.png'] = pngHeader(20000, 20000);
    expect((await guard.check('/data/media/later.png')).state).toBe('refused');
  });
});
