// @vitest-environment happy-dom
import { flushPromises, mount } from '@vue/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resolveRenderProfile, type RenderProfileMode } from '../core/render/render-profile';
import { memoryRepositories } from '../core/repos/testing/memory-ports';
import type { Block, Show } from '../core/show/model';
import { ShowRuntime } from '../core/show/runtime';
import StageView from './StageView.vue';
import { defaultEmergencySplash } from './emergency-config';
import { recordMadeElements } from '../core/testing/made-elements';
import { FRAME_WAIT_LIMIT_MS } from '../core/render/after-next-frame';
import { TOO_LARGE_20000, pngHeader } from '../core/media/testing/picture-headers';
import type { RuntimeEvent } from '../core/show/runtime-types';

const pause = (id: string): Block => ({ type: 'pause', id, label: `Пауза ${id}` });
const showOf = (blocks: Block[], transitionDurationMs?: number): Show => ({
  id: 'show-t',
  title: 'T',
  version: 1,
  ...(transitionDurationMs === undefined ? {} : { defaults: { transitionDurationMs } }),
  blocks,
});

function mountView(mode: RenderProfileMode = 'quality') {
  const runtime = new ShowRuntime(memoryRepositories());
  const wrapper = mount(StageView, {
    props: {
      runtime,
      mediaPaths: {},
      emergencySplashCfg: defaultEmergencySplash(),
      apiBase: '',
      showTick: 0,
      renderProfile: resolveRenderProfile(mode),
    },
    attachTo: document.body,
  });
  const visibleLabel = () => wrapper.find('.stage-layer.visible h1').element?.textContent ?? null;
  const hiddenLabel = () => wrapper.find('.stage-layer:not(.visible) h1').element?.textContent ?? null;
  return { runtime, wrapper, visibleLabel, hiddenLabel };
}

const pictures: Record<string, Uint8Array> = {
  '/data/media/huge.png': pngHeader(20000, 20000),
  '/data/media/photo.png': pngHeader(4000, 3000),
  '/media/m8': pngHeader(640, 480),
  'http://127.0.0.1:9/late.png': pngHeader(640, 480),
};
/** The host's file server as far as a picture's header goes: ranged answers, 404 for what is not there. */
const fileServer = vi.fn(async (url: RequestInfo | URL) => {
  const bytes = pictures[String(url)];
  return bytes ? new Response(bytes.slice(), { status: 206 }) : new Response(null, { status: 404 });
});

/** Advances the fake clock and lets Vue render what changed. */
async function advance(ms: number) {
  await vi.advanceTimersByTimeAsync(ms);
  await flushPromises();
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.stubGlobal('fetch', fileServer);
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  document.body.innerHTML = '';
});

describe('the stage view as the runtime drives it', () => {
  it('a placed block counts as ready 50 ms later, not sooner', async () => {
    const { runtime, hiddenLabel, wrapper } = mountView();
    runtime.loadShowData(showOf([pause('a')], 0));
    void runtime.seekTo(0);
    await advance(0);
    expect(hiddenLabel()).toBe('Пауза a');
    await advance(49);
    expect(runtime.getPhase()).toBe('loading');
    await advance(1);
    expect(runtime.getPhase()).toBe('active');
    wrapper.unmount();
  });

  it.each<[string, RenderProfileMode, number | undefined, number]>([
    ["quality waits the show's transition", 'quality', 400, 400],
    ['the default transition is 200 ms', 'quality', undefined, 200],
    ['eco never waits', 'eco', 400, 0],
  ])('%s before the layers change places', async (_name, mode, transition, wait) => {
    const { runtime, visibleLabel, wrapper } = mountView(mode);
    runtime.loadShowData(showOf([pause('a'), pause('b')], transition));
    void runtime.seekTo(0);
    await advance(50 + (mode === 'eco' ? 0 : 200) + 400);
    expect(visibleLabel()).toBe('Пауза a');

    void runtime.seekTo(1);
    await advance(50);
    if (wait > 0) {
      await advance(wait - 1);
      expect(visibleLabel()).toBe('Пауза a');
    }
    await advance(1);
    expect(visibleLabel()).toBe('Пауза b');
    expect(wrapper.find('.stage-view').classes('reduced-motion')).toBe(mode === 'eco');
    wrapper.unmount();
  });

  it('the block taken off goes quiet at once and lets go of its layer after the next frame', async () => {
    const { runtime, wrapper } = mountView('eco');
    await wrapper.setProps({ mediaPaths: { vid: '/data/media/intro.mp4' } });
    const video = { type: 'video', id: 'm', title: 'Видео', mediaId: 'vid', loop: true } as Block;
    runtime.loadShowData(showOf([video, pause('b')]));
    void runtime.seekTo(0);
    await advance(50);
    const taken = wrapper.find('.stage-layer.visible video').element as HTMLVideoElement;
    const paused = vi.spyOn(taken, 'pause');
    const frames: FrameRequestCallback[] = [];
    vi.spyOn(window, 'requestAnimationFrame').mockImplementation((callback) => frames.push(callback));
    void runtime.seekTo(1);
    await advance(50);
    expect(paused).toHaveBeenCalled();
    expect([taken.isConnected, taken.hasAttribute('src')]).toEqual([true, true]);
    for (const frame of frames.splice(0)) frame(performance.now());
    await advance(0);
    expect(wrapper.findAll('.stage-layer h1').map((h) => h.text())).toEqual(['Пауза b']);
    expect([taken.isConnected, taken.hasAttribute('src')]).toEqual([false, false]);
    wrapper.unmount();
  });

  it('a block placed where one was taken off before that frame came stays', async () => {
    const { runtime, wrapper, visibleLabel } = mountView('eco');
    const frames: FrameRequestCallback[] = [];
    vi.spyOn(window, 'requestAnimationFrame').mockImplementation((callback) => frames.push(callback));
    runtime.loadShowData(showOf([pause('a'), pause('b'), pause('c')]));
    for (const index of [0, 1, 2]) {
      void runtime.seekTo(index);
      await advance(50);
    }
    for (const frame of frames.splice(0)) frame(performance.now());
    await advance(0);
    expect(visibleLabel()).toBe('Пауза c');
    expect(wrapper.findAll('.stage-layer h1').map((h) => h.text())).toEqual(['Пауза c']);
    wrapper.unmount();
  });

  it('a page that draws no frames still lets go of the block taken off', async () => {
    const { runtime, wrapper } = mountView('eco');
    vi.spyOn(window, 'requestAnimationFrame').mockImplementation(() => 0);
    runtime.loadShowData(showOf([pause('a'), pause('b')]));
    void runtime.seekTo(0);
    await advance(50);
    void runtime.seekTo(1);
    await advance(50 + FRAME_WAIT_LIMIT_MS);
    expect(wrapper.findAll('.stage-layer h1').map((h) => h.text())).toEqual(['Пауза b']);
    wrapper.unmount();
  });

  it('a sync that moves the shown block keeps it in place; one that replaces it shows the new block', async () => {
    const { runtime, wrapper, visibleLabel } = mountView('eco');
    runtime.loadShowData(showOf([pause('a'), pause('b')]));
    void runtime.seekTo(1);
    await advance(50);
    const shown = wrapper.find('.stage-layer.visible h1').element;

    runtime.loadShowData(showOf([pause('b'), pause('a')]));
    void runtime.seekTo(0);
    await advance(100);
    expect(wrapper.find('.stage-layer.visible h1').element).toBe(shown);

    runtime.loadShowData(showOf([pause('c'), pause('a')]));
    void runtime.seekTo(0);
    await advance(50);
    expect(visibleLabel()).toBe('Пауза c');
    wrapper.unmount();
  });

  it('the overlays stand over empty layers, and a step brings the picture back', async () => {
    const { runtime, wrapper, visibleLabel } = mountView('eco');
    runtime.loadShowData(showOf([pause('a')]));
    void runtime.seekTo(0);
    await advance(50);
    await runtime.blackScreen();
    await advance(0);
    expect(wrapper.find('.stage-black').exists()).toBe(true);
    expect(wrapper.findAll('.stage-layer h1')).toHaveLength(0);

    await runtime.emergencySplash({ title: 'Перерыв', subtitle: '' });
    await advance(0);
    expect(wrapper.find('.stage-black').exists()).toBe(false);
    expect(wrapper.find('.card-title').text()).toBe('Перерыв');

    void runtime.seekTo(0);
    await advance(50);
    expect(wrapper.find('.emergency').exists()).toBe(false);
    expect(visibleLabel()).toBe('Пауза a');
    wrapper.unmount();
  });

  it('new emergency settings replace the splash that is up; the same settings again keep it', async () => {
    const { runtime, wrapper } = mountView('eco');
    await runtime.emergencySplash({ title: 'Перерыв', subtitle: 'Скоро' });
    await advance(0);
    const card = wrapper.find('.emergency-card').element;

    await wrapper.setProps({
      emergencySplashCfg: { ...defaultEmergencySplash(), title: 'Перерыв', subtitle: 'Скоро' },
    });
    await advance(0);
    expect(wrapper.find('.emergency-card').element).toBe(card);

    await wrapper.setProps({
      emergencySplashCfg: { ...defaultEmergencySplash(), title: 'Скоро вернёмся', subtitle: 'Скоро' },
    });
    await advance(0);
    expect(wrapper.find('.card-title').text()).toBe('Скоро вернёмся');
    wrapper.unmount();
  });

  describe('media paths that arrive with a later sync', () => {
    const late = 'http://127.0.0.1:9/late';
    let plays: ReturnType<typeof vi.spyOn>;
    beforeEach(() => {
      plays = vi.spyOn(HTMLMediaElement.prototype, 'play').mockImplementation(async () => {});
    });

    it.each<[string, number]>([
      ['while it is shown', 50],
      ['while it is still being placed', 0],
    ])('a video takes the new address %s; the same address again does not restart it', async (_name, before) => {
      const { runtime, wrapper } = mountView('eco');
      runtime.loadShowData(showOf([{ type: 'video', id: 'v', title: 'Видео', mediaId: 'm9' }]));
      void runtime.seekTo(0);
      await advance(before);
      await wrapper.setProps({ mediaPaths: { m9: `${late}.mp4` }, showTick: 1 });
      await advance(50);
      const video = () => wrapper.find<HTMLVideoElement>('.stage-layer.visible video').element;
      expect(video().getAttribute('src')).toBe(`${late}.mp4`);

      const element = video();
      const started = plays.mock.calls.length;
      await wrapper.setProps({ mediaPaths: { m9: `${late}.mp4` }, showTick: 2 });
      await advance(50);
      expect([video(), video().getAttribute('src'), plays.mock.calls.length]).toEqual([
        element,
        `${late}.mp4`,
        started,
      ]);
      wrapper.unmount();
    });

    it('an emergency image that is up takes the new address', async () => {
      const { runtime, wrapper } = mountView('eco');
      const settings = { ...defaultEmergencySplash(), kind: 'image' as const, mediaId: 'm8' };
      await wrapper.setProps({ emergencySplashCfg: settings });
      await runtime.emergencySplash(settings);
      await advance(0);
      expect(wrapper.find('.emergency-image').attributes('src')).toBe('/media/m8');

      await wrapper.setProps({ mediaPaths: { m8: `${late}.png` }, emergencySplashCfg: { ...settings }, showTick: 1 });
      await advance(0);
      expect(wrapper.find('.emergency-image').attributes('src')).toBe(`${late}.png`);
      wrapper.unmount();
    });
  });

  it('a long run through every kind of picture holds no more than one round did', async () => {
    const made = recordMadeElements(['canvas', 'video'], { width: 1920, height: 1080 });
    const blocks: Block[] = [
      pause('a'),
      { type: 'visualizer', id: 'v', title: 'Танцпол', preset: 'bars' } as Block,
      { type: 'splash', id: 's', title: 'Тост', color: '#7c2d12' } as Block,
      { type: 'video', id: 'm', title: 'Видео', mediaId: 'vid', loop: true } as Block,
    ];
    const { runtime, wrapper } = mountView('eco');
    await wrapper.setProps({ mediaPaths: { vid: '/data/media/intro.mp4' } });
    runtime.loadShowData(showOf(blocks));
    const round = async () => {
      for (let n = 0; n < blocks.length; n += 1) {
        void runtime.seekTo(n);
        await advance(200);
      }
      void runtime.seekTo(0);
      await advance(200);
    };
    await round();
    const timers = vi.getTimerCount();
    for (let k = 0; k < 5; k += 1) await round();

    expect(made.canvas!.length).toBeGreaterThanOrEqual(6 * 3);
    expect(made.video).toHaveLength(6);
    expect(vi.getTimerCount()).toBe(timers);
    expect(wrapper.findAll('.stage-layer h1').map((h) => h.text())).toEqual(['Пауза a']);
    // Nothing taken off the stage keeps pixels or a file open until the collector comes by.
    expect((made.canvas as HTMLCanvasElement[]).filter((canvas) => canvas.width * canvas.height > 0)).toEqual([]);
    expect(made.video!.filter((video) => video.hasAttribute('src'))).toEqual([]);
    wrapper.unmount();
  });

  describe('pictures', () => {
    const splash = (id: string, image: string): Block => ({
      type: 'splash',
      id,
      title: `Фото ${id}`,
      color: '',
      imageId: image,
    });
    const backgrounds = (wrapper: ReturnType<typeof mountView>['wrapper']) =>
      wrapper.findAll('.splash').map((layer) => (layer.element as HTMLElement).style.backgroundImage);

    it('a splash whose picture is too large to draw fails its start with the refusal; the stage keeps its picture', async () => {
      const { runtime, wrapper, visibleLabel } = mountView('eco');
      await wrapper.setProps({ mediaPaths: { big: '/data/media/huge.png' } });
      const errors: RuntimeEvent[] = [];
      runtime.on((event) => event.kind === 'error' && errors.push(event));
      runtime.loadShowData(showOf([pause('a'), splash('s', 'big')]));
      void runtime.seekTo(0);
      await advance(100);
      void runtime.seekTo(1);
      await advance(100);
      expect(errors).toEqual([
        { kind: 'error', code: 'load_failed', message: `Блок «Фото s»: ${TOO_LARGE_20000}`, canSkip: true },
      ]);
      expect(runtime.getPhase()).toBe('fallback');
      expect(visibleLabel()).toBe('Пауза a');
      expect(wrapper.findAll('.stage-layer h1').map((h) => h.text())).toEqual(['Пауза a']);
      expect(fileServer).toHaveBeenCalledWith('/data/media/huge.png', { headers: { Range: 'bytes=0-65535' } });
      wrapper.unmount();
    });

    it('a picture within the limit is drawn once its header is read, and only then', async () => {
      const { runtime, wrapper, visibleLabel } = mountView('eco');
      await wrapper.setProps({ mediaPaths: { photo: '/data/media/photo.png', gone: '/data/media/gone.png' } });
      runtime.loadShowData(showOf([splash('s', 'photo'), splash('t', 'gone')]));
      void runtime.seekTo(0);
      await advance(100);
      expect([runtime.getPhase(), visibleLabel()]).toEqual(['active', 'Фото s']);
      expect(backgrounds(wrapper)).toEqual([expect.stringContaining('/data/media/photo.png')]);
      // A picture whose file is gone is not a refusal: the heading stands on the veil, as it would.
      void runtime.seekTo(1);
      await advance(100);
      expect([runtime.getPhase(), visibleLabel()]).toEqual(['active', 'Фото t']);
      expect(backgrounds(wrapper).at(-1)).not.toContain('gone.png');
      wrapper.unmount();
    });

    it('an edit that puts a picture too large to draw on the shown splash leaves the picture out', async () => {
      const { runtime, wrapper } = mountView('eco');
      await wrapper.setProps({ mediaPaths: { photo: '/data/media/photo.png', big: '/data/media/huge.png' } });
      runtime.loadShowData(showOf([splash('s', 'photo')]));
      void runtime.seekTo(0);
      await advance(100);
      runtime.loadShowData(showOf([splash('s', 'big')]));
      await wrapper.setProps({ showTick: 1 });
      await advance(100);
      expect(backgrounds(wrapper)).toHaveLength(1);
      expect(backgrounds(wrapper)[0]).not.toMatch(/huge\.png|photo\.png/);
      wrapper.unmount();
    });

    it('an emergency splash whose picture is too large to draw shows its card', async () => {
      const { runtime, wrapper } = mountView('eco');
      await wrapper.setProps({ mediaPaths: { big: '/data/media/huge.png' } });
      await runtime.emergencySplash({ ...defaultEmergencySplash(), kind: 'image', mediaId: 'big', title: 'Пауза' });
      await advance(100);
      expect(wrapper.find('.stage-overlay img').exists()).toBe(false);
      expect(wrapper.find('.stage-overlay').text()).toContain('Пауза');
      wrapper.unmount();
    });
  });

  it('unmounting lets go of the runtime: its events and loads no longer reach the view', async () => {
    const { runtime, wrapper } = mountView('eco');
    wrapper.unmount();
    runtime.loadShowData(showOf([pause('a')]));
    await runtime.seekTo(0);
    expect(runtime.getPhase()).toBe('fallback');
  });
});
