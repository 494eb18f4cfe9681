import { flushPromises } from '@vue/test-utils';
import { describe, expect, test } from 'vitest';
import { effectScope, nextTick, ref } from 'vue';
import { useMediaAddress } from './use-media-address';

function setUp(start: string) {
  const path = ref(start);
  const pending = new Map<string, (url: string) => void>();
  const released: string[] = [];
  const asked: { path: string; pin: boolean }[] = [];
  const scope = effectScope();
  const address = scope.run(() =>
    useMediaAddress(() => path.value, {
      desktopHost: false,
      resolve: (p, options) => {
        asked.push({ path: p, pin: options.pin === true });
        return new Promise((resolve) => pending.set(p, resolve));
      },
      release: (url) => released.push(url),
    }),
  )!;
  const answer = async (p: string, url: string) => {
    pending.get(p)!(url);
    await flushPromises();
  };
  return { path, address, released, asked, answer, scope };
}

describe('the address a view shows', () => {
  test('a stored item is pinned while shown and released when the view moves on', async () => {
    const { path, address, released, asked, answer } = setUp('media://media-1');
    expect(address.value).toBe('');
    await answer('media://media-1', 'blob:1');
    expect(address.value).toBe('blob:1');
    path.value = '/home/u/clip.mp4';
    await nextTick();
    expect(released).toEqual(['blob:1']);
    expect(asked).toEqual([
      { path: 'media://media-1', pin: true },
      { path: '/home/u/clip.mp4', pin: false },
    ]);
    await answer('/home/u/clip.mp4', 'http://127.0.0.1:9/f/clip.mp4');
    expect(address.value).toBe('http://127.0.0.1:9/f/clip.mp4');
  });

  test('an answer that comes after the view moved on is released at once and never shown', async () => {
    const { path, address, released, answer } = setUp('media://media-1');
    path.value = 'media://media-2';
    await nextTick();
    await answer('media://media-1', 'blob:1');
    expect([address.value, released]).toEqual(['', ['blob:1']]);
    await answer('media://media-2', 'blob:2');
    expect(address.value).toBe('blob:2');
  });

  test('a stored item without data shows nothing and pins nothing', async () => {
    const { address, released, answer, scope } = setUp('media://gone');
    await answer('media://gone', 'media://gone');
    expect(address.value).toBe('');
    scope.stop();
    expect(released).toEqual([]);
  });

  test('the view going away releases what it held', async () => {
    const { released, answer, scope } = setUp('media://media-1');
    await answer('media://media-1', 'blob:1');
    scope.stop();
    expect(released).toEqual(['blob:1']);
  });

  test('an empty path asks for nothing', () => {
    const { address, asked } = setUp('');
    expect([address.value, asked]).toEqual(['', []]);
  });
});
