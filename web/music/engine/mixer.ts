import type { ToStage } from '../../core/bridge/messages';
import { held, isRecord, pageStorage, readStoredJson, writeStoredJson, type KeyValueStorage } from './stored-json';

export type MixChannelId = 'program' | 'music' | 'browser';
export type BrowserParent = 'operator' | 'stage';

export const mixIds: readonly MixChannelId[] = ['program', 'music', 'browser'];

export const MIX_LABELS: Readonly<Record<MixChannelId, string>> = {
  program: 'Программа',
  music: 'Музыка (DJ)',
  browser: 'Браузер',
};

export const MIXER_KEY = 'tarvelo:mixer';
export const STAGE_VOLUME_COMMAND = 'setStageVolume' satisfies keyof ToStage;

export interface MixerChannel {
  volume: number;
  muted: boolean;
  solo: boolean;
}

export interface MixerMaster {
  volume: number;
  muted: boolean;
}

export interface MixerState {
  channels: Record<MixChannelId, MixerChannel>;
  master: MixerMaster;
}

export function defaultMixerState(): MixerState {
  return {
    channels: {
      program: { volume: 1, muted: false, solo: false },
      music: { volume: 0.8, muted: false, solo: false },
      browser: { volume: 1, muted: false, solo: false },
    },
    master: { volume: 1, muted: false },
  };
}

const bool = (value: unknown, fallback: boolean) => (typeof value === 'boolean' ? value : fallback);

/** Each stored field that is valid is taken; the rest keeps what `base` has. */
export function parseMixerState(stored: unknown, base: MixerState = defaultMixerState()): MixerState {
  if (!isRecord(stored)) return base;
  const channels = isRecord(stored.channels) ? stored.channels : {};
  const master = isRecord(stored.master) ? stored.master : {};
  const channel = (id: MixChannelId): MixerChannel => {
    const own = isRecord(channels[id]) ? channels[id] : {};
    const was = base.channels[id];
    return {
      volume: held(own.volume, 0, 1, was.volume),
      muted: bool(own.muted, was.muted),
      solo: bool(own.solo, was.solo),
    };
  };
  return {
    channels: { program: channel('program'), music: channel('music'), browser: channel('browser') },
    master: { volume: held(master.volume, 0, 1, base.master.volume), muted: bool(master.muted, base.master.muted) },
  };
}

/** The gain a channel really gets: master, mute and solo taken into account. */
export function effectiveGain(state: MixerState, id: MixChannelId): number {
  const { master, channels } = state;
  if (master.muted || !(master.volume > 0)) return 0;
  const channel = channels[id];
  const anySolo = mixIds.some((other) => channels[other].solo);
  if (channel.muted || (anySolo && !channel.solo)) return 0;
  return held(channel.volume * master.volume, 0, 1, 0);
}

/**
 * What the program channel sounds like from the show's own sound button: its own mute, or silenced
 * by another channel's solo. The master and the level stay out: the button cannot undo those.
 */
export type ProgramSound = 'on' | 'muted' | 'soloed';

export function programSound({ channels }: MixerState): ProgramSound {
  const program = channels.program;
  if (program.muted) return 'muted';
  return !program.solo && mixIds.some((id) => channels[id].solo) ? 'soloed' : 'on';
}

/** A level as the mixer shows it: held to 0..1, in whole percent. */
export function levelPercent(level: number): number {
  return Math.round(held(level, 0, 1, 0) * 100);
}

/** What the mixer needs of the operator's browser client. */
export interface MixerBrowserClient {
  setAudio(parent: BrowserParent, volume: number, muted: boolean): Promise<unknown>;
  probe(parent: BrowserParent): Promise<{ playing?: unknown } | null>;
}

export interface MixerOptions {
  /** The operator's own show runtime. */
  runtime: { dispatch(command: string, payload?: unknown): Promise<unknown> };
  music: { setVolume(volume: number): void; setMuted(muted: boolean): void };
  log: (text: string) => void;
  browserOnStage: () => boolean;
  sendStageCommand: (command: typeof STAGE_VOLUME_COMMAND, payload: ToStage[typeof STAGE_VOLUME_COMMAND]) => void;
  browser: MixerBrowserClient;
  storage?: KeyValueStorage | null;
  reactive?: (state: object) => object;
}

export interface Mixer {
  readonly mixIds: readonly MixChannelId[];
  mixChannels: Record<MixChannelId, MixerChannel>;
  mixMaster: MixerMaster;
  readonly mixHasSolo: boolean;
  channelGain(id: MixChannelId): number;
  /** Sends the stage the program's volume as applying the mix does, and nothing else. */
  sendStageVolume(): void;
  programSound(): ProgramSound;
  loadMix(): void;
  applyMix(): void;
  setChannelVolume(id: MixChannelId, volume: number): void;
  toggleChannelMute(id: MixChannelId): void;
  toggleChannelSolo(id: MixChannelId): void;
  setMasterVolume(volume: number): void;
  toggleMasterMute(): void;
}

const ignore = (result: unknown) => {
  if (result instanceof Promise) result.catch(() => {});
};

/**
 * Three channels and a master, turned into one gain per output: the stage's program volume, the
 * music engine's volume and both browser views' volume. The mixer owns the engine's volume.
 */
export function createMixer(options: MixerOptions): Mixer {
  const storage = options.storage !== undefined ? options.storage : pageStorage();
  const initial = defaultMixerState();
  const m = (options.reactive ?? ((state: object) => state))({
    mixIds,
    mixChannels: initial.channels,
    mixMaster: initial.master,
    get mixHasSolo(): boolean {
      return mixIds.some((id) => m.mixChannels[id].solo);
    },
    channelGain,
    sendStageVolume,
    programSound: () => programSound(state()),
    loadMix,
    applyMix,
    setChannelVolume,
    toggleChannelMute,
    toggleChannelSolo,
    setMasterVolume,
    toggleMasterMute,
  }) as Mixer;

  const state = (): MixerState => ({ channels: m.mixChannels, master: m.mixMaster });

  function channelGain(id: MixChannelId): number {
    return effectiveGain(state(), id);
  }

  /** The program's volume on the stage: the browser over the stage silences it. */
  function stageVolume(): number {
    return options.browserOnStage() ? 0 : channelGain('program');
  }

  function sendStageVolume(): void {
    options.sendStageCommand(STAGE_VOLUME_COMMAND, { volume: stageVolume() });
  }

  function loadMix(): void {
    const loaded = parseMixerState(readStoredJson(storage, MIXER_KEY), state());
    m.mixChannels = loaded.channels;
    m.mixMaster = loaded.master;
  }

  function applyMix(): void {
    sendStageVolume();
    try {
      ignore(options.runtime.dispatch(STAGE_VOLUME_COMMAND, { volume: stageVolume() }));
    } catch {
      // The operator's runtime draws nothing; the stage has its level already.
    }
    const music = channelGain('music');
    options.music.setVolume(music);
    options.music.setMuted(music === 0);
    const browser = channelGain('browser');
    for (const parent of ['operator', 'stage'] as const) {
      try {
        ignore(options.browser.setAudio(parent, browser, browser === 0));
      } catch {
        // A browser view that is not there has no sound to set.
      }
    }
    writeStoredJson(storage, MIXER_KEY, state());
  }

  const label = (id: MixChannelId) => MIX_LABELS[id];

  function setChannelVolume(id: MixChannelId, volume: number): void {
    const channel = m.mixChannels[id];
    channel.volume = held(volume, 0, 1, channel.volume);
    applyMix();
  }

  function toggleChannelMute(id: MixChannelId): void {
    const channel = m.mixChannels[id];
    channel.muted = !channel.muted;
    applyMix();
    options.log(channel.muted ? `Микшер: «${label(id)}» выключен (M)` : `Микшер: «${label(id)}» включён`);
  }

  function toggleChannelSolo(id: MixChannelId): void {
    const channel = m.mixChannels[id];
    channel.solo = !channel.solo;
    applyMix();
    options.log(channel.solo ? `Микшер: solo «${label(id)}» включён` : `Микшер: solo «${label(id)}» выключен`);
  }

  function setMasterVolume(volume: number): void {
    m.mixMaster.volume = held(volume, 0, 1, m.mixMaster.volume);
    applyMix();
  }

  function toggleMasterMute(): void {
    m.mixMaster.muted = !m.mixMaster.muted;
    applyMix();
    options.log(`Микшер: мастер ${m.mixMaster.muted ? 'выключен' : 'включён'}`);
  }

  return m;
}
