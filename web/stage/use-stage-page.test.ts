// @vitest-environment happy-dom
import { mount } from '@vue/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defineComponent, h } from 'vue';
import type { BridgeMessage } from '../core/bridge/commands';
import { memoryRepositories } from '../core/repos/testing/memory-ports';
import type { Show } from '../core/show/model';
import { ShowRuntime } from '../core/show/runtime';
import { useStagePage } from './use-stage-page';

function mountPage() {
  const sent: BridgeMessage[] = [];
  let listener: ((message: BridgeMessage) => void) | null = null;
  const bridge = {
    sendCommand: (command: string, payload?: unknown) => void sent.push({ command, payload }),
    sendWritten: (command: string, _payload: unknown, json: string) =>
      void sent.push({ command, payload: JSON.parse(json) }),
    onCommand: (l: (message: BridgeMessage) => void) => {
      listener = l;
      return () => {
        listener = null;
      };
    },
  };
  const runtime = new ShowRuntime(memoryRepositories(), { headless: true });
  const Page = defineComponent({
    setup() {
      useStagePage({ runtime, bridge, apiBase: '' });
      return () => h('div');
    },
  });
  const wrapper = mount(Page);
  const beats = () => sent.filter((m) => m.command === 'tarvelo:stageHeartbeat');
  const hear = (command: string, payload?: unknown) => listener?.({ command, payload });
  return { wrapper, sent, beats, runtime, hear, listening: () => listener !== null };
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('the stage page towards the operator', () => {
  it('asks for the program and beats at once, then every 3000 ms until it is unmounted', async () => {
    const { wrapper, sent, beats, listening } = mountPage();
    expect(sent.map((m) => m.command)).toEqual(['tarvelo:syncRequest', 'tarvelo:stageHeartbeat']);
    expect(listening()).toBe(true);
    await vi.advanceTimersByTimeAsync(2999);
    expect(beats()).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(beats()).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(6000);
    expect(beats()).toHaveLength(4);
    wrapper.unmount();
    expect(listening()).toBe(false);
    await vi.advanceTimersByTimeAsync(9000);
    expect(beats()).toHaveLength(4);
  });

  it('answers a sync request with a beat at once, so a console back from its crash learns the step', async () => {
    const { beats, runtime, hear, wrapper } = mountPage();
    runtime.loadShowData({ id: 's', title: 'S', version: 1, blocks: [{ type: 'pause', id: 'p', label: 'П' }] });
    await runtime.seekTo(0);
    hear('tarvelo:syncRequest');
    expect(beats()).toHaveLength(2);
    expect(beats()[1]!.payload).toMatchObject({ phase: 'active', index: 0, overlay: 'none' });
    wrapper.unmount();
  });

  it('each beat tells the phase and index as they are when it is sent', async () => {
    const { beats, runtime, wrapper } = mountPage();
    expect(beats()[0]!.payload).toMatchObject({ phase: 'idle', index: -1, render: null });
    runtime.loadShowData({ id: 's', title: 'S', version: 1, blocks: [{ type: 'pause', id: 'p', label: 'П' }] });
    await runtime.seekTo(0);
    await vi.advanceTimersByTimeAsync(3000);
    expect(beats()[1]!.payload).toMatchObject({ phase: 'active', index: 0 });
    wrapper.unmount();
  });

  it('tells the operator why a block did not start, the stage itself showing no error', async () => {
    const { sent, runtime, wrapper } = mountPage();
    runtime.setRenderHandle({
      load: async (block) => {
        if (block.id === 'bad') throw new Error('Блок «Фото»: отказ');
      },
      dispose: () => {},
    });
    runtime.loadShowData({
      id: 's',
      title: 'S',
      version: 1,
      blocks: [
        { type: 'pause', id: 'p', label: 'П' },
        { type: 'splash', id: 'bad', title: 'Фото', color: '' },
      ],
    });
    await runtime.seekTo(0);
    await runtime.seekTo(1);
    const failures = () => sent.filter((m) => m.command === 'tarvelo:blockFailed').map((m) => m.payload);
    expect(failures()).toEqual([{ index: 1, message: 'Блок «Фото»: отказ' }]);
    wrapper.unmount();
    await runtime.repeat();
    expect(failures()).toHaveLength(1);
  });
});

describe('a stage page loaded afresh under a cover', () => {
  const show: Show = {
    id: 's',
    title: 'S',
    version: 1,
    blocks: [0, 1, 2, 3, 4].map((i) => ({ type: 'splash', id: `b${i}`, title: `${i}`, color: '#000' })),
  };

  it.each([
    ['black', 'black'],
    ['emergency', 'active'],
  ])(
    "takes the operator's step from the sync under the %s cover, shows it only once the cover is lifted",
    async (overlay, phase) => {
      const { beats, runtime, hear, wrapper } = mountPage();
      const loaded: string[] = [];
      runtime.setRenderHandle({
        load: async (block, tag) => {
          loaded.push(block.id);
          runtime.onStepReady(tag);
        },
        dispose: () => {},
      });
      hear('tarvelo:showLoaded', { show, index: 3, phase, overlay, mediaPaths: {} });
      await vi.advanceTimersByTimeAsync(0);
      hear('tarvelo:syncRequest');
      // A console back from its own crash learns the step from this beat.
      expect(beats().at(-1)!.payload).toMatchObject({ index: 3, overlay, phase });
      expect(loaded).toEqual([]);

      // The console's way back from the cover: the jump to its step, then the step.
      hear('tarvelo:seek', { index: 3 });
      hear('tarvelo:stepChanged', { index: 3, phase: 'active' });
      await vi.advanceTimersByTimeAsync(0);
      expect(loaded).toEqual(['b3']);
      expect([runtime.getOverlay(), runtime.getCurrentIndex(), runtime.getPhase()]).toEqual(['none', 3, 'active']);
      wrapper.unmount();
    },
  );
});
