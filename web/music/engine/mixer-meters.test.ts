import { describe, expect, it, vi } from 'vitest';
import { approach, createMixerMeters, rmsLevel } from './mixer-meters';
import { FakeAnalyser } from './testing/fake-audio-context';
import { FakePage } from './testing/fake-page';

function setup(
  over: { desktop?: boolean; step?: string | null; playing?: boolean; analyser?: FakeAnalyser | null } = {},
) {
  const page = new FakePage();
  const analyser = over.analyser === undefined ? new FakeAnalyser() : over.analyser;
  if (analyser) analyser.fftSize = 1024;
  const gains = { program: 1, music: 1, browser: 1 };
  const master = { volume: 1, muted: false };
  const browser = { probe: vi.fn(async () => ({ playing: true })) };
  const meters = createMixerMeters({
    channelGain: (id) => gains[id],
    mixMaster: () => master,
    music: { getAnalyser: () => analyser as unknown as AnalyserNode },
    isDesktopHost: () => over.desktop ?? true,
    isPlaying: () => over.playing ?? true,
    overlayActive: () => false,
    currentStep: () => (over.step === null ? null : { type: over.step ?? 'video' }),
    browserOnStage: () => false,
    browser,
    page,
    random: () => 0,
  });
  return { meters, page, analyser, gains, master, browser };
}

describe('mixer meters', () => {
  it('rise fast and fall slowly', () => {
    expect(approach(0, 1)).toBeCloseTo(0.6, 9);
    expect(approach(1, 0)).toBeCloseTo(0.82, 9);
  });

  it('the music meter measures the analyser: RMS × 2.4, at most 1', () => {
    expect(rmsLevel(new Uint8Array([128, 128]))).toBe(0);
    expect(rmsLevel(new Uint8Array([192, 64]))).toBe(0.5);
    const { meters, page, analyser } = setup({ step: null });
    analyser!.level = 16;
    meters.setMixerOpen(true);
    for (let i = 0; i < 40; i += 1) page.frame(16);
    expect(meters.meterMusic).toBeCloseTo((16 / 128) * 2.4, 6);
    expect(analyser!.reads).toBe(40);
  });

  it('the music meter stays at 0 while the music channel is silent or there is no analyser', () => {
    const silent = setup();
    silent.gains.music = 0;
    silent.analyser!.level = 100;
    silent.meters.setMixerOpen(true);
    silent.page.frame(16);
    expect(silent.meters.meterMusic).toBe(0);
    const none = setup({ analyser: null });
    none.meters.setMixerOpen(true);
    none.page.frame(16);
    expect(none.meters.meterMusic).toBe(0);
  });

  it.each<[string, Parameters<typeof setup>[0], boolean]>([
    ['a video block that plays sounds', { step: 'video' }, true],
    ['a splash block is silent', { step: 'splash' }, false],
    ['a stopped show is silent', { step: 'music', playing: false }, false],
  ])('program: %s', (_, over, sounding) => {
    const { meters, page } = setup(over);
    meters.setMixerOpen(true);
    page.frame(16);
    expect(meters.meterProgram > 0).toBe(sounding);
  });

  it('the browser meter moves only when the probe found media playing, probing every 900 ms in the host', async () => {
    const { meters, page, browser } = setup();
    meters.setMixerOpen(true);
    expect(browser.probe).toHaveBeenCalledTimes(1);
    await Promise.resolve();
    await Promise.resolve();
    page.frame(16);
    expect(meters.meterBrowser).toBeGreaterThan(0);
    page.advance(900);
    await Promise.resolve();
    page.advance(900);
    expect(browser.probe).toHaveBeenCalledTimes(3);
    const web = setup({ desktop: false });
    web.meters.setMixerOpen(true);
    web.page.frame(16);
    expect(web.browser.probe).not.toHaveBeenCalled();
    expect(web.meters.meterBrowser).toBe(0);
  });

  it('a probe still waiting is not sent again', () => {
    const { meters, page, browser } = setup();
    browser.probe.mockReturnValue(new Promise(() => {}));
    meters.setMixerOpen(true);
    page.advance(2700);
    expect(browser.probe).toHaveBeenCalledTimes(1);
  });

  it('the master meter is the loudest channel, 0 while the master is muted', () => {
    const { meters, page, master } = setup();
    meters.setMixerOpen(true);
    page.frame(16);
    expect(meters.meterMaster).toBe(Math.max(meters.meterProgram, meters.meterMusic, meters.meterBrowser));
    master.muted = true;
    expect(meters.meterMaster).toBe(0);
  });

  it('closing sets every meter to 0 at once and stops the loop and the probing', () => {
    const { meters, page, browser } = setup();
    meters.setMixerOpen(true);
    page.frame(16);
    meters.setMixerOpen(false);
    expect([meters.meterProgram, meters.meterMusic, meters.meterBrowser]).toEqual([0, 0, 0]);
    expect(page.pendingFrames + page.pendingTimers).toBe(0);
    page.advance(5000);
    expect(browser.probe).toHaveBeenCalledTimes(1);
    meters.setMixerOpen(true);
    meters.disposeMeters();
    expect(page.pendingFrames + page.pendingTimers).toBe(0);
  });
});
