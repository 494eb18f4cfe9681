// @vitest-environment happy-dom
import { mount } from '@vue/test-utils';
import { describe, expect, test } from 'vitest';
import { defineComponent, h, reactive } from 'vue';
import { createMixer, MIXER_KEY } from '../engine/mixer';
import { FakePage } from '../engine/testing/fake-page';
import { MemoryStorage } from '../engine/testing/memory-storage';
import { createFramePacer } from './frame-pacer';
import { useMixerFaders } from './use-mixer-popup';

describe('a fader dragged across frames', () => {
  test('applies at most once per frame, always the newest value', () => {
    const page = new FakePage();
    const applied: number[] = [];
    const pacer = createFramePacer(page, (value: number) => applied.push(value));
    pacer.push(0.1);
    pacer.push(0.2);
    pacer.push(0.3);
    expect(applied).toEqual([]);
    page.frame(16);
    pacer.push(0.4);
    page.frame(16);
    page.frame(16);
    expect(applied).toEqual([0.3, 0.4]);
    expect(page.pendingFrames).toBe(0);
  });

  test('letting go applies the last value at once; nothing is applied twice', () => {
    const page = new FakePage();
    const applied: number[] = [];
    const pacer = createFramePacer(page, (value: number) => applied.push(value));
    pacer.push(0.5);
    pacer.push(0.6);
    pacer.flush();
    page.frame(16);
    pacer.flush();
    expect(applied).toEqual([0.6]);
  });

  test('through the mixer: the drag is stored once per frame and its last value is the one stored, also when the pop-up closes mid-drag', () => {
    const page = new FakePage();
    const storage = new MemoryStorage();
    const mixer = createMixer({
      runtime: { dispatch: async () => {} },
      music: { setVolume: () => {}, setMuted: () => {} },
      log: () => {},
      browserOnStage: () => false,
      sendStageCommand: () => {},
      browser: { setAudio: async () => {}, probe: async () => null },
      storage,
      reactive: (state) => reactive(state),
    });
    let writes = 0;
    const setItem = storage.setItem.bind(storage);
    storage.setItem = (key, value) => {
      writes += 1;
      setItem(key, value);
    };
    let faders!: ReturnType<typeof useMixerFaders>;
    const popup = mount(
      defineComponent(() => {
        faders = useMixerFaders(page, (id, volume) =>
          id === 'master' ? mixer.setMasterVolume(volume) : mixer.setChannelVolume(id, volume),
        );
        return () => h('div');
      }),
    );
    for (const value of [90, 70, 50, 30]) faders.input('music', value);
    page.frame(16);
    expect(writes).toBe(1);
    faders.input('music', 20);
    faders.input('music', 12);
    faders.release('music');
    expect(mixer.mixChannels.music.volume).toBe(0.12);
    faders.input('master', 40);
    popup.unmount();
    const stored = storage.json(MIXER_KEY) as { channels: { music: { volume: number } }; master: { volume: number } };
    expect([stored.channels.music.volume, stored.master.volume, writes]).toEqual([0.12, 0.4, 3]);
  });
});
