// @vitest-environment happy-dom
import { mount } from '@vue/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defineComponent, h } from 'vue';
import type { BridgeMessage } from '../core/bridge/commands';
import { memoryRepositories } from '../core/repos/testing/memory-ports';
import { ShowRuntime } from '../core/show/runtime';
import { useStagePage } from './use-stage-page';

function mountPage() {
  const sent: BridgeMessage[] = [];
  let listener: ((message: BridgeMessage) => void) | null = null;
  const bridge = {
    sendCommand: (command: string, payload?: unknown) => void sent.push({ command, payload }),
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
  const hear = (command: string) => listener?.({ command });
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
});
