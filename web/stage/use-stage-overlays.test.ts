// @vitest-environment happy-dom
import { flushPromises, mount } from '@vue/test-utils';
import { describe, expect, it, vi } from 'vitest';
import EmergencyOverlay from './EmergencyOverlay.vue';
import { defaultEmergencySplash } from './emergency-config';
import type { MediaResolver } from './media-resolver';
import { useStageOverlays } from './use-stage-overlays';

function overlays(paths: Record<string, string | Promise<string>> = {}) {
  const resolver = { resolvePath: vi.fn(async (id: string) => paths[id] ?? id) } as unknown as MediaResolver;
  const startEmergencyVideo = vi.fn();
  return { o: useStageOverlays({ resolver, startEmergencyVideo }), resolver, startEmergencyVideo };
}

const video = { mediaId: 'v1', kind: 'video', loop: true, title: 'Пауза', subtitle: '' };

describe('the overlays', () => {
  it("follow the runtime's three overlay states, one at a time", async () => {
    const { o } = overlays({ v1: 'clip.mp4' });
    o.onState('emergency_splash', video);
    await flushPromises();
    expect([o.emergencyOn.value, o.blackOn.value, o.emergencyPath.value]).toEqual([true, false, 'clip.mp4']);
    o.onState('black_screen', undefined);
    expect([o.emergencyOn.value, o.blackOn.value, o.emergencyView.value, o.emergencyPath.value]).toEqual([
      false,
      true,
      null,
      null,
    ]);
    o.onState('stage_volume_1', undefined);
    expect(o.blackOn.value).toBe(true);
    o.onState('overlay_cleared', undefined);
    expect([o.emergencyOn.value, o.blackOn.value]).toEqual([false, false]);
  });

  it('keep the splash and its media for settings equal by value; replace them on a real change', async () => {
    const { o, resolver, startEmergencyVideo } = overlays({ v1: 'clip.mp4', v2: 'other.mp4' });
    o.onState('emergency_splash', video);
    await flushPromises();
    const view = o.emergencyView.value;
    o.updateSettings({ ...video, kind: 'video' });
    await flushPromises();
    expect(o.emergencyView.value).toBe(view);
    expect(resolver.resolvePath).toHaveBeenCalledTimes(1);
    expect(startEmergencyVideo).toHaveBeenCalledTimes(1);

    o.updateSettings({ ...video, kind: 'video', mediaId: 'v2' });
    await flushPromises();
    expect(o.emergencyPath.value).toBe('other.mp4');
    expect(startEmergencyVideo).toHaveBeenCalledTimes(2);
  });

  it('settings that arrive while no splash is up put none up', () => {
    const { o } = overlays();
    o.updateSettings({ ...defaultEmergencySplash() });
    expect(o.emergencyOn.value).toBe(false);
  });

  it('a path that resolves after the splash changed is not used', async () => {
    let release!: (path: string) => void;
    const { o } = overlays({ slow: new Promise<string>((r) => (release = r)) });
    o.onState('emergency_splash', { ...video, mediaId: 'slow' });
    o.onState('emergency_splash', { ...video, mediaId: 'v1', title: 'Другая' });
    await flushPromises();
    release('late.mp4');
    await flushPromises();
    expect(o.emergencyPath.value).toBe('v1');
  });
});

describe('the emergency splash on screen', () => {
  const image = { ...defaultEmergencySplash(), mediaId: 'img', kind: 'image' as const, title: 'Техническая пауза' };

  it('an image that does not load gives way to the card; a new address tries again', async () => {
    const wrapper = mount(EmergencyOverlay, { props: { view: image, path: 'gone.png', address: '/media/gone.png' } });
    expect(wrapper.find('img.emergency-image').exists()).toBe(true);
    await wrapper.find('img').trigger('error');
    expect(wrapper.find('img').exists()).toBe(false);
    expect(wrapper.find('.card-title').text()).toBe('Техническая пауза');
    await wrapper.setProps({ address: '/media/hall.png' });
    expect(wrapper.find('img.emergency-image').attributes('src')).toBe('/media/hall.png');
  });

  it.each([
    ['an image without a path yet shows the card', { ...image }, null, '.emergency-card'],
    [
      'a video without a media id shows the card',
      { ...image, kind: 'video' as const, mediaId: '' },
      null,
      '.emergency-card',
    ],
    ['a video with its path plays muted', { ...image, kind: 'video' as const }, 'clip.mp4', 'video.emergency-video'],
  ])('%s', (_name, view, path, selector) => {
    const wrapper = mount(EmergencyOverlay, { props: { view, path, address: path ?? undefined } });
    expect(wrapper.find(selector).exists()).toBe(true);
  });
});
