// @vitest-environment happy-dom
import { enableAutoUnmount, flushPromises, mount } from '@vue/test-utils';
import { afterEach, describe, expect, it, vi } from 'vitest';
import GameHost from './GameHost.vue';

function mountHost(stageVolume?: number) {
  return mount(GameHost, {
    attachTo: document.body,
    props: {
      block: { gameId: 'g.one' },
      runtime: { onStepReady: vi.fn(), onStepError: vi.fn(), publish: vi.fn() },
      loadTag: 1,
      stageVolume,
    },
  });
}

enableAutoUnmount(afterEach);

afterEach(() => {
  delete window.__TARVELO_HOST__;
});

describe('GameHost', () => {
  it("sandboxes the game's frame: scripts, own origin, forms and pointer lock only", async () => {
    const host = mountHost();
    await flushPromises();
    const frame = host.get('iframe.game-frame');
    expect(frame.attributes('sandbox')?.split(/\s+/).sort()).toEqual([
      'allow-forms',
      'allow-pointer-lock',
      'allow-same-origin',
      'allow-scripts',
    ]);
    expect(frame.attributes('src')).toMatch(/\/g\.one\/screen\/index\.html$/);
  });

  it('inside the host, frames the game on the address the host names, and no frame when it names none', async () => {
    let answer: (base: string) => void = () => {};
    const invoke = vi.fn((command: string, args?: Record<string, unknown>) =>
      args?.gameId === 'g.one' ? new Promise<string>((resolve) => (answer = resolve)) : Promise.reject(command),
    );
    window.__TARVELO_HOST__ = { invoke: invoke as never, emit: vi.fn(), listen: vi.fn() };
    const host = mountHost();
    await flushPromises();
    // No frame before the address is known: its first "load" must be the game's own.
    expect(host.find('iframe').exists()).toBe(false);
    answer('http://127.0.0.1:4301/s/t/g.one');
    await flushPromises();
    expect(invoke).toHaveBeenCalledWith('game_origin', { gameId: 'g.one' });
    expect(host.get('iframe.game-frame').attributes('src')).toBe('http://127.0.0.1:4301/s/t/g.one/screen/index.html');

    const unknown = mount(GameHost, {
      props: {
        block: { gameId: 'g.gone' },
        runtime: { onStepReady: vi.fn(), onStepError: vi.fn(), publish: vi.fn() },
        loadTag: 2,
      },
    });
    await flushPromises();
    expect(unknown.find('iframe').exists()).toBe(false);
  });

  it('tells the game in its "init" the volume given before its frame was there', async () => {
    vi.useFakeTimers();
    try {
      const host = mountHost(0.8);
      await host.setProps({ stageVolume: 0.4 });
      await flushPromises();
      const frame = host.get('iframe.game-frame').element as HTMLIFrameElement;
      const posted = vi.spyOn(frame.contentWindow!, 'postMessage');
      frame.dispatchEvent(new Event('load'));
      vi.advanceTimersByTime(1000);
      expect(posted).toHaveBeenCalledWith(
        expect.objectContaining({ type: 'init', payload: expect.objectContaining({ volume: 0.4 }) }),
        '*',
      );
    } finally {
      vi.useRealTimers();
    }
  });
});
