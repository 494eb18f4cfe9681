// @vitest-environment happy-dom
import { flushPromises, mount } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { reactive } from 'vue';
import { makeEngine, track } from '../engine/testing/engine-harness';
import { useMusicEnvStore } from '../store/music-env';
import { fakeMusicEnv } from '../store/testing/fake-music-env';
import Waveform from './Waveform.vue';

/** A 2D context that counts what is drawn: one clearRect per frame, one fillRect per bar. */
function recordingContext() {
  const drawn = { frames: 0, rects: 0 };
  const ctx = new Proxy(
    {},
    {
      get: (_, name) => {
        if (name === 'clearRect') return () => ((drawn.frames += 1), (drawn.rects = 0));
        if (name === 'fillRect') return () => (drawn.rects += 1);
        if (name === 'createLinearGradient') return () => ({ addColorStop: () => {} });
        return () => {};
      },
      set: () => true,
    },
  );
  return { ctx, drawn };
}

let recording: ReturnType<typeof recordingContext>;
beforeEach(() => {
  recording = recordingContext();
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(() => recording.ctx as never);
});
afterEach(() => vi.restoreAllMocks());

function setUp(peaks: (buckets: number) => number[]) {
  setActivePinia(createPinia());
  const music = fakeMusicEnv();
  useMusicEnvStore().set(music.env);
  const { engine } = makeEngine({ reactive: (state) => reactive(state), page: music.page });
  const asked: number[] = [];
  engine.getPeaks = async (_track, buckets = 0) => (asked.push(buckets), peaks(buckets));
  return { engine, page: music.page, asked };
}

describe('the waveform', () => {
  test('a full waveform shows the 120 bars cached by the compact one, as many as it got', async () => {
    const { engine, asked, page } = setUp(() => new Array(120).fill(0.5));
    const wrapper = mount(Waveform, { props: { engine, track: track(1) } });
    await flushPromises();
    page.frame(16);
    expect(asked).toEqual([180]);
    expect(recording.drawn.rects).toBe(120);
    wrapper.unmount();
  });

  test('without peaks it draws the placeholder shape: 26 px compact with 120 bars, else 180', async () => {
    const { engine } = setUp(() => []);
    mount(Waveform, { props: { engine, track: null, compact: true } }).unmount();
    expect(recording.drawn.rects).toBe(120);
    mount(Waveform, { props: { engine, track: null } }).unmount();
    expect(recording.drawn.rects).toBe(180);
  });

  test('a click seeks by the ratio of the length; a track of unknown length does not seek', async () => {
    const { engine } = setUp(() => []);
    const seek = vi.spyOn(engine, 'seek');
    const wrapper = mount(Waveform, { props: { engine, track: track(1) } });
    const canvas = wrapper.get('canvas');
    vi.spyOn(canvas.element, 'getBoundingClientRect').mockReturnValue({ left: 100, width: 400 } as DOMRect);
    await canvas.trigger('pointerdown', { clientX: 300, pointerId: 1 });
    expect(seek).not.toHaveBeenCalled();
    await wrapper.setProps({ track: track(2, { duration: 80 }) });
    await canvas.trigger('pointerdown', { clientX: 300, pointerId: 1 });
    await canvas.trigger('pointermove', { clientX: 900 });
    expect(seek.mock.calls).toEqual([[40], [80]]);
    wrapper.unmount();
  });

  test('a hidden page draws nothing, and showing it again draws once', async () => {
    const { engine, page } = setUp(() => []);
    const wrapper = mount(Waveform, { props: { engine, track: track(1, { duration: 60 }) } });
    await flushPromises();
    page.frame(16);
    const before = recording.drawn.frames;
    page.setHidden(true);
    engine.currentTime = 10;
    await flushPromises();
    page.frame(16);
    page.frame(16);
    expect(recording.drawn.frames).toBe(before);
    page.setHidden(false);
    page.frame(16);
    page.frame(16);
    expect(recording.drawn.frames).toBe(before + 1);
    wrapper.unmount();
    expect([page.pendingFrames, page.visibilityListenerCount]).toEqual([0, 0]);
  });

  test("a track's peaks that come after the next track was chosen are dropped", async () => {
    const { engine, page } = setUp(() => []);
    const answers = new Map<string, (peaks: number[]) => void>();
    engine.getPeaks = (asked) => new Promise((done) => answers.set(asked.id, done));
    const wrapper = mount(Waveform, { props: { engine, track: track(1), compact: true } });
    await wrapper.setProps({ track: track(2) });
    answers.get('t2')!(new Array(30).fill(0.4));
    answers.get('t1')!(new Array(60).fill(0.4));
    await flushPromises();
    page.frame(16);
    expect(recording.drawn.rects).toBe(30);
    wrapper.unmount();
  });
});
