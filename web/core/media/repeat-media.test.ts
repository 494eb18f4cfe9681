// @vitest-environment happy-dom
import { mount } from '@vue/test-utils';
import { describe, expect, test, vi } from 'vitest';
import { defineComponent, h, nextTick, ref, withDirectives } from 'vue';
import { vRepeat } from './repeat-media';

function mountMedia(repeat: { value: boolean }) {
  const wrapper = mount(
    defineComponent(() => () => withDirectives(h('video', { src: '/clip.mp4' }), [[vRepeat, repeat.value]])),
    { attachTo: document.body },
  );
  const video = wrapper.find('video').element as HTMLVideoElement;
  const play = vi.spyOn(video, 'play').mockResolvedValue(undefined);
  const end = () => {
    video.currentTime = 4;
    video.dispatchEvent(new Event('ended'));
  };
  return { wrapper, video, play, end };
}

describe('v-repeat', () => {
  test('an element that must repeat starts again from its beginning each time it ends, and never sets loop', () => {
    const { video, play, end } = mountMedia(ref(true));
    expect(video.loop).toBe(false);
    end();
    end();
    expect([video.currentTime, play.mock.calls.length]).toEqual([0, 2]);
  });

  test('turned off, or taken out of the page, an element that ends stays ended', async () => {
    const repeat = ref(true);
    const { wrapper, video, play, end } = mountMedia(repeat);
    repeat.value = false;
    await nextTick();
    end();
    expect([video.currentTime, play.mock.calls.length]).toEqual([4, 0]);

    repeat.value = true;
    await nextTick();
    wrapper.unmount();
    end();
    expect(play).not.toHaveBeenCalled();
  });

  test('a play the engine refuses is no unhandled rejection', async () => {
    const { play, end } = mountMedia(ref(true));
    play.mockRejectedValue(new DOMException('emptied', 'AbortError'));
    end();
    await Promise.resolve();
    expect(play).toHaveBeenCalledOnce();
  });
});
