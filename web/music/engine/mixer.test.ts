import { describe, expect, it, vi } from 'vitest';
import {
  createMixer,
  defaultMixerState,
  effectiveGain,
  levelPercent,
  parseMixerState,
  type MixChannelId,
  type MixerState,
} from './mixer';
import { MemoryStorage } from './testing/memory-storage';

function state(edit: (s: MixerState) => void): MixerState {
  const s = defaultMixerState();
  edit(s);
  return s;
}

const gains = (s: MixerState) => (['program', 'music', 'browser'] as MixChannelId[]).map((id) => effectiveGain(s, id));

describe('mixer: a channel’s effective gain', () => {
  it.each<[string, (s: MixerState) => void, number[]]>([
    ['defaults', () => {}, [1, 0.8, 1]],
    ['master muted: all silent', (s) => (s.master.muted = true), [0, 0, 0]],
    ['master at 0', (s) => (s.master.volume = 0), [0, 0, 0]],
    ['master at 0.5 scales every channel', (s) => (s.master.volume = 0.5), [0.5, 0.4, 0.5]],
    ['a muted channel', (s) => (s.channels.program.muted = true), [0, 0.8, 1]],
    ['music solo', (s) => (s.channels.music.solo = true), [0, 0.8, 0]],
    ['music and browser solo', (s) => ((s.channels.music.solo = true), (s.channels.browser.solo = true)), [0, 0.8, 1]],
    [
      'a muted solo channel stays silent',
      (s) => ((s.channels.music.solo = true), (s.channels.music.muted = true)),
      [0, 0, 0],
    ],
    ['music 0.5 under master 0.5', (s) => ((s.channels.music.volume = 0.5), (s.master.volume = 0.5)), [0.5, 0.25, 0.5]],
  ])('%s', (_, edit, expected) => {
    expect(gains(state(edit))).toEqual(expected);
  });
});

describe('mixer: a level in percent', () => {
  it.each([
    [0.456, 46],
    [1.4, 100],
    [-0.2, 0],
    [Number.NaN, 0],
    [0.005, 1],
  ])('%s shows %s %%', (level, percent) => {
    expect(levelPercent(level)).toBe(percent);
  });
});

describe('mixer: stored state', () => {
  it.each<[string, unknown, (s: MixerState) => void]>([
    ['not JSON-shaped', 'громко', () => {}],
    [
      'a channel volume of 1.4 loads as 1, a muted of "yes" is ignored',
      { channels: { music: { volume: 1.4, muted: 'yes', solo: true } } },
      (s) => ((s.channels.music.volume = 1), (s.channels.music.solo = true)),
    ],
    [
      'negative volumes held to 0',
      { channels: { program: { volume: -2 } }, master: { volume: -1, muted: true } },
      (s) => ((s.channels.program.volume = 0), (s.master.volume = 0), (s.master.muted = true)),
    ],
    [
      'unknown channels and wrong shapes ignored',
      { channels: { radio: { volume: 0 }, browser: 'тихо' }, master: [] },
      () => {},
    ],
  ])('%s', (_, stored, edit) => {
    expect(parseMixerState(stored)).toEqual(state(edit));
  });
});

function setup(stored?: unknown) {
  let onStage = false;
  const sent: unknown[] = [];
  const runtime = { dispatch: vi.fn(async () => {}) };
  const music = {
    volume: 0.8,
    muted: false,
    setVolume: vi.fn((v: number) => (music.volume = v)),
    setMuted: vi.fn((m: boolean) => (music.muted = m)),
  };
  const browser = { setAudio: vi.fn(async () => {}), probe: vi.fn(async () => null) };
  const log = vi.fn();
  const storage = new MemoryStorage(stored === undefined ? {} : { 'tarvelo:mixer': stored });
  const mixer = createMixer({
    runtime,
    music,
    log,
    browserOnStage: () => onStage,
    sendStageCommand: (command, payload) => sent.push([command, payload]),
    browser,
    storage,
  });
  return {
    mixer,
    runtime,
    music,
    browser,
    log,
    storage,
    sent,
    putBrowserOnStage: (value: boolean) => (onStage = value),
  };
}

describe('mixer: applying the mix', () => {
  it('pushes each gain to its output in order and stores the state', () => {
    const { mixer, runtime, music, browser, storage, sent } = setup();
    mixer.setChannelVolume('browser', 0.6);
    expect(sent).toEqual([['setStageVolume', { volume: 1 }]]);
    expect(runtime.dispatch).toHaveBeenCalledWith('setStageVolume', { volume: 1 });
    expect(music).toMatchObject({ volume: 0.8, muted: false });
    expect(browser.setAudio.mock.calls).toEqual([
      ['operator', 0.6, false],
      ['stage', 0.6, false],
    ]);
    expect(storage.json('tarvelo:mixer')).toEqual(state((s) => (s.channels.browser.volume = 0.6)));
  });

  it('master muted: the engine is muted, the stage volume is 0, both browser views are muted', () => {
    const { mixer, music, browser, sent, log } = setup();
    mixer.toggleMasterMute();
    expect(sent.at(-1)).toEqual(['setStageVolume', { volume: 0 }]);
    expect(music).toMatchObject({ volume: 0, muted: true });
    expect(browser.setAudio.mock.calls.slice(-2)).toEqual([
      ['operator', 0, true],
      ['stage', 0, true],
    ]);
    expect(log).toHaveBeenLastCalledWith('Микшер: мастер выключен');
    mixer.toggleMasterMute();
    expect(log).toHaveBeenLastCalledWith('Микшер: мастер включён');
  });

  it('music volume 0.5 and master 0.5 set the engine’s volume to 0.25', () => {
    const { mixer, music } = setup();
    mixer.setChannelVolume('music', 0.5);
    mixer.setMasterVolume(0.5);
    expect(music.volume).toBe(0.25);
    mixer.setMasterVolume(7);
    expect(mixer.mixMaster.volume).toBe(1);
  });

  it('the browser on the stage silences the program channel; taking it off restores it', () => {
    const { mixer, sent, putBrowserOnStage } = setup();
    mixer.setChannelVolume('program', 0.7);
    putBrowserOnStage(true);
    mixer.applyMix();
    expect(sent.at(-1)).toEqual(['setStageVolume', { volume: 0 }]);
    putBrowserOnStage(false);
    mixer.applyMix();
    expect(sent.at(-1)).toEqual(['setStageVolume', { volume: 0.7 }]);
  });

  it.each<[string, (mixer: ReturnType<typeof createMixer>) => void, boolean, number]>([
    ['the program at 0.31 under the master at 0.5', (m) => m.setMasterVolume(0.5), false, 0.155],
    ['the program channel muted', (m) => m.toggleChannelMute('program'), false, 0],
    ['another channel solo', (m) => m.toggleChannelSolo('browser'), false, 0],
    ['the browser on the stage', () => {}, true, 0],
  ])('%s: the stage volume sent alone is the one applying the mix sends', (_, edit, onStage, volume) => {
    const { mixer, sent, music, browser, storage, putBrowserOnStage } = setup();
    mixer.setChannelVolume('program', 0.31);
    edit(mixer);
    putBrowserOnStage(onStage);
    mixer.applyMix();
    const applied = sent.at(-1);
    const stored = storage.json('tarvelo:mixer');
    const outputs = [music.setVolume.mock.calls.length, browser.setAudio.mock.calls.length];
    mixer.sendStageVolume();
    expect(sent.slice(-2)).toEqual([applied, ['setStageVolume', { volume }]]);
    expect([music.setVolume.mock.calls.length, browser.setAudio.mock.calls.length]).toEqual(outputs);
    expect(storage.json('tarvelo:mixer')).toEqual(stored);
  });

  it('failing outputs do not stop the others', () => {
    const { mixer, runtime, browser, music } = setup();
    runtime.dispatch.mockRejectedValue(new Error('нет шага'));
    browser.setAudio.mockImplementation(() => {
      throw new Error('нет браузера');
    });
    mixer.setChannelVolume('music', 0.3);
    expect(music.volume).toBe(0.3);
  });

  it('mute and solo flip and log with the channel’s label', () => {
    const { mixer, log } = setup();
    mixer.toggleChannelMute('music');
    expect(log).toHaveBeenLastCalledWith('Микшер: «Музыка (DJ)» выключен (M)');
    mixer.toggleChannelMute('music');
    expect(log).toHaveBeenLastCalledWith('Микшер: «Музыка (DJ)» включён');
    expect(mixer.mixHasSolo).toBe(false);
    mixer.toggleChannelSolo('browser');
    expect(log).toHaveBeenLastCalledWith('Микшер: solo «Браузер» включён');
    expect(mixer.mixHasSolo).toBe(true);
    expect(mixer.channelGain('program')).toBe(0);
    mixer.toggleChannelSolo('browser');
    expect(log).toHaveBeenLastCalledWith('Микшер: solo «Браузер» выключен');
  });

  it('loadMix reads the stored levels without applying them', () => {
    const { mixer, music, sent } = setup({ channels: { music: { volume: 0.4 } } });
    mixer.loadMix();
    expect(mixer.mixChannels.music.volume).toBe(0.4);
    expect(sent).toEqual([]);
    expect(music.setVolume).not.toHaveBeenCalled();
    mixer.applyMix();
    expect(music.volume).toBe(0.4);
  });
});
