// @vitest-environment happy-dom
import { mount } from '@vue/test-utils';
import { describe, expect, test, vi } from 'vitest';
import { defineComponent, h, nextTick, ref, withDirectives } from 'vue';
import { vReleaseMedia } from './released-media';

describe('v-release-media', () => {
  test('an element taken out of the page is stopped and emptied; one that stays keeps playing', async () => {
    const shown = ref<'video' | 'audio' | 'none'>('video');
    const wrapper = mount(
      defineComponent(
        () => () =>
          h('div', [
            shown.value === 'video'
              ? withDirectives(h('video', { src: '/clip.mp4', autoplay: true }), [[vReleaseMedia]])
              : null,
            shown.value === 'audio'
              ? withDirectives(h('audio', { src: '/song.mp3', autoplay: true }), [[vReleaseMedia]])
              : null,
          ]),
      ),
      { attachTo: document.body },
    );
    const video = wrapper.find('video').element as HTMLVideoElement;
    const spies = { pause: vi.spyOn(video, 'pause'), load: vi.spyOn(video, 'load') };
    shown.value = 'audio';
    await nextTick();
    expect(video.getAttribute('src')).toBeNull();
    expect([spies.pause.mock.calls.length, spies.load.mock.calls.length]).toEqual([1, 1]);
    expect(spies.pause.mock.invocationCallOrder[0]).toBeLessThan(spies.load.mock.invocationCallOrder[0]!);

    const audio = wrapper.find('audio').element as HTMLAudioElement;
    const load = vi.spyOn(audio, 'load');
    await nextTick();
    expect([audio.getAttribute('src'), load.mock.calls.length]).toEqual(['/song.mp3', 0]);
    wrapper.unmount();
    expect(audio.getAttribute('src')).toBeNull();
  });
});
