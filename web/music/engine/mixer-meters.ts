import type { MixChannelId, MixerBrowserClient, MixerMaster } from './mixer';
import type { PageEnvironment } from './page-environment';

export const BROWSER_PROBE_MS = 900;
const SOUNDING_BLOCKS = new Set(['music', 'av', 'video', 'game']);

export interface MixerMetersOptions {
  channelGain: (id: MixChannelId) => number;
  mixMaster: () => MixerMaster;
  music: { getAnalyser(): Pick<AnalyserNode, 'fftSize' | 'getByteTimeDomainData'> | null };
  isDesktopHost: () => boolean;
  /** The show's phase is "active" or "loading". */
  isPlaying: () => boolean;
  /** The stage shows an emergency splash or the black screen. */
  overlayActive: () => boolean;
  currentStep: () => { type: string } | null;
  browserOnStage: () => boolean;
  browser: Pick<MixerBrowserClient, 'probe'>;
  page: PageEnvironment;
  random?: () => number;
  reactive?: (state: object) => object;
}

export interface MixerMeters {
  meterProgram: number;
  meterMusic: number;
  meterBrowser: number;
  readonly meterMaster: number;
  /** Follows the pop-up: open starts the frame loop and the probing, close stops them and drops the meters. */
  setMixerOpen(open: boolean): void;
  disposeMeters(): void;
}

/** Fast rise, slow fall. */
export function approach(meter: number, target: number): number {
  return meter + (target - meter) * (target > meter ? 0.6 : 0.18);
}

/** The root mean square of time-domain bytes around their 128 mid-line, 0..1. */
export function rmsLevel(bytes: Uint8Array): number {
  if (bytes.length === 0) return 0;
  let sum = 0;
  for (const byte of bytes) {
    const sample = (byte - 128) / 128;
    sum += sample * sample;
  }
  return Math.sqrt(sum / bytes.length);
}

/** Only the music meter measures sound; the program and browser meters are lively estimates. */
export function createMixerMeters(options: MixerMetersOptions): MixerMeters {
  const random = options.random ?? Math.random;
  const { page } = options;
  const meters = (options.reactive ?? ((state: object) => state))({
    meterProgram: 0,
    meterMusic: 0,
    meterBrowser: 0,
    get meterMaster(): number {
      return options.mixMaster().muted ? 0 : Math.max(meters.meterProgram, meters.meterMusic, meters.meterBrowser);
    },
    setMixerOpen,
    disposeMeters: stop,
  }) as MixerMeters;

  let phase = 0;
  let timeDomain = new Uint8Array(0);
  let frame: unknown;
  let probeTimer: unknown;
  let probing = false;
  let browserPlaying = false;
  let open = false;

  function musicTarget(): number {
    const analyser = options.music.getAnalyser();
    if (!analyser) return 0;
    if (timeDomain.length !== analyser.fftSize) timeDomain = new Uint8Array(analyser.fftSize);
    analyser.getByteTimeDomainData(timeDomain);
    return options.channelGain('music') === 0 ? 0 : Math.min(1, rmsLevel(timeDomain) * 2.4);
  }

  function programTarget(): number {
    const gain = options.browserOnStage() ? 0 : options.channelGain('program');
    const step = options.currentStep();
    const sounding = options.isPlaying() && !options.overlayActive() && step !== null && SOUNDING_BLOCKS.has(step.type);
    return sounding && gain > 0
      ? Math.min(1, gain * 0.55 + Math.abs(Math.sin(phase * 1.7)) * 0.28 + random() * 0.12)
      : 0;
  }

  function browserTarget(): number {
    const gain = options.channelGain('browser');
    return browserPlaying && gain > 0
      ? Math.min(1, gain * 0.5 + Math.abs(Math.sin(phase * 2.1)) * 0.3 + random() * 0.14)
      : 0;
  }

  function tick(): void {
    frame = undefined;
    if (!open) return;
    phase += 0.16;
    meters.meterMusic = approach(meters.meterMusic, musicTarget());
    meters.meterProgram = approach(meters.meterProgram, programTarget());
    meters.meterBrowser = approach(meters.meterBrowser, browserTarget());
    frame = page.requestFrame(tick);
  }

  async function probe(): Promise<void> {
    if (probing || !options.isDesktopHost()) return;
    probing = true;
    try {
      const answer = await options.browser.probe('operator');
      browserPlaying = answer?.playing === true;
    } catch {
      browserPlaying = false;
    } finally {
      probing = false;
    }
  }

  function probeLoop(): void {
    void probe();
    probeTimer = page.setTimer(probeLoop, BROWSER_PROBE_MS);
  }

  function stop(): void {
    open = false;
    if (frame !== undefined) page.cancelFrame(frame);
    if (probeTimer !== undefined) page.clearTimer(probeTimer);
    frame = undefined;
    probeTimer = undefined;
  }

  function setMixerOpen(next: boolean): void {
    if (next === open) return;
    if (!next) {
      stop();
      meters.meterProgram = 0;
      meters.meterMusic = 0;
      meters.meterBrowser = 0;
      return;
    }
    open = true;
    frame = page.requestFrame(tick);
    probeLoop();
  }

  return meters;
}
