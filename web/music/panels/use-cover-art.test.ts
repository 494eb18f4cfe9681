// @vitest-environment happy-dom
import { flushPromises, mount } from '@vue/test-utils';
import { describe, expect, test } from 'vitest';
import { defineComponent, h, ref } from 'vue';
import { useCoverArt } from './use-cover-art';

/** Cover addresses that resolve only when the test says so. */
function slowResolver() {
  const waiting = new Map<string, (url: string) => void>();
  return {
    resolve: (path: string) => new Promise<string>((done) => waiting.set(path, done)),
    answer: (path: string, url: string) => waiting.get(path)!(url),
  };
}

describe('a cover that changes while it resolves', () => {
  test('the newer cover wins over an older answer that comes late, and an unmounted one takes none', async () => {
    const resolver = slowResolver();
    const path = ref<string | null>('media://cover-a');
    let cover!: ReturnType<typeof useCoverArt>;
    const wrapper = mount(
      defineComponent(() => {
        cover = useCoverArt(() => path.value, resolver.resolve);
        return () => h('div');
      }),
    );
    path.value = 'media://cover-b';
    await flushPromises();
    resolver.answer('media://cover-b', 'blob:b');
    resolver.answer('media://cover-a', 'blob:a');
    await flushPromises();
    expect(cover.src.value).toBe('blob:b');
    path.value = 'media://cover-c';
    await flushPromises();
    wrapper.unmount();
    resolver.answer('media://cover-c', 'blob:c');
    await flushPromises();
    expect(cover.src.value).toBeNull();
  });

  test('a failed resolve shows the note, not a broken image', async () => {
    const cover = await new Promise<ReturnType<typeof useCoverArt>>((done) => {
      mount(
        defineComponent(
          () => (
            done(
              useCoverArt(
                () => 'media://cover-x',
                () => Promise.reject(new Error('нет базы')),
              ),
            ),
            () => h('div')
          ),
        ),
      );
    });
    await flushPromises();
    expect([cover.src.value, cover.broken.value]).toEqual([null, true]);
  });
});
