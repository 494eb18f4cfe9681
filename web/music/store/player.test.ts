// @vitest-environment happy-dom
import { afterEach, describe, expect, test } from 'vitest';
import { computed, nextTick } from 'vue';
import { MIXER_KEY } from '../engine/mixer';
import { PLAYER_TRACKS_KEY } from '../engine/player-library';
import { flush, tracks } from '../engine/testing/engine-harness';
import { useLayoutStore } from '../../operator/stores/layout';
import { useMediaInProgramStore } from '../../operator/stores/media-use';
import { useLogStore } from '../../operator/stores/log';
import { useProgramStore } from '../../operator/stores/program';
import { fakeConsole } from '../../operator/testing/fake-console';
import { musicSteps } from '../../operator/music-link';
import { useMusicEnvStore } from './music-env';
import { usePlayerStore } from './player';
import { fakeMusicEnv } from './testing/fake-music-env';

function setUp(stored: Record<string, unknown> = {}) {
  const fake = fakeConsole();
  const music = fakeMusicEnv(stored);
  useMusicEnvStore().set(music.env);
  const player = usePlayerStore();
  Object.assign(fake.steps, musicSteps(player));
  return { ...fake, music, player, logged: () => useLogStore().lines.map((line) => line.body) };
}

const key = (k: string, extra: Partial<KeyboardEventInit> = {}) =>
  new KeyboardEvent('keydown', { key: k, cancelable: true, ...extra });

let disposeLast: (() => void) | null = null;
afterEach(() => {
  disposeLast?.();
  disposeLast = null;
});

describe('the player store in the console', () => {
  test('loading the library at start-up fills the queue in stored order and starts nothing', () => {
    const { steps, player } = setUp({ [PLAYER_TRACKS_KEY]: tracks(3) });
    disposeLast = () => steps.disposeMusicEngine();
    steps.loadTrackLibrary();
    expect(player.library.playerTracks.map((t) => t.id)).toEqual(['t1', 't2', 't3']);
    expect(player.engine.queue.map((t) => t.id)).toEqual(['t1', 't2', 't3']);
    expect(player.currentTrack?.id).toBe('t1');
    expect(player.engine.isPlaying).toBe(false);
  });

  test('the stored mix is read at start-up and reaches the engine, the stage and both browser views only when applied', () => {
    const mix = { channels: { music: { volume: 0.5 }, browser: { muted: true } }, master: { volume: 0.5 } };
    const { steps, player, music, commands } = setUp({ [MIXER_KEY]: mix });
    disposeLast = () => steps.disposeMusicEngine();
    steps.loadMixerSettings();
    expect(player.mixer.mixChannels.music.volume).toBe(0.5);
    expect(commands()).not.toContain('setStageVolume');
    steps.applyMixerSettings();
    expect(player.engine.volume).toBe(0.25);
    expect(commands()).toContain('setStageVolume');
    expect(music.browserAudio).toEqual([
      { parent: 'operator', volume: 0, muted: true },
      { parent: 'stage', volume: 0, muted: true },
    ]);
  });

  test("the sidebar's sound button reads and toggles the program channel's own mute", () => {
    const { steps, player } = setUp();
    disposeLast = () => steps.disposeMusicEngine();
    expect(steps.programSound()).toBe('on');
    steps.toggleProgramSound();
    expect(player.mixer.mixChannels.program.muted).toBe(true);
    expect(steps.programSound()).toBe('muted');
    expect(steps.musicPlaying()).toBe(false);
  });

  test('the bar and the DJ panel set the music channel, which owns the engine volume and is stored', () => {
    const { steps, player, music } = setUp();
    disposeLast = () => steps.disposeMusicEngine();
    player.setMusicVolume(0.3);
    expect(player.engine.volume).toBeCloseTo(0.3);
    expect((music.storage.json(MIXER_KEY) as { channels: { music: { volume: number } } }).channels.music.volume).toBe(
      0.3,
    );
    player.toggleMusicMute();
    expect(player.engine.muted).toBe(true);
  });

  test('the engine is observable: a computed over the current track follows a play', async () => {
    const { steps, player } = setUp();
    disposeLast = () => steps.disposeMusicEngine();
    const title = computed(() => player.currentTrack?.title ?? null);
    expect(title.value).toBeNull();
    await player.engine.playTracks(tracks(2), 't2');
    expect(title.value).toBe('Трек 2');
    expect(player.engine.isPlaying).toBe(true);
  });

  test('the feed samples this engine, and sends to the stage exactly while the program holds a visualizer block', async () => {
    const { steps, player, music } = setUp();
    disposeLast = () => steps.disposeMusicEngine();
    steps.startVisualizerFeed();
    await player.engine.playTracks(tracks(1));
    await nextTick();
    // Starting to play brings the feed's fast pace back at once.
    expect(music.feed.woken).toBeGreaterThan(0);
    expect(music.feed.engine?.queue[music.feed.engine.currentIndex]).toMatchObject({ id: 't1' });
    expect(music.feed.engine?.isPlaying()).toBe(true);
    // A paused feed samples only on a change: a pause, and another track made current while paused.
    let woken = music.feed.woken;
    player.engine.pause();
    await nextTick();
    expect(music.feed.woken).toBe(woken + 1);
    woken = music.feed.woken;
    player.engine.setQueue(tracks(3).slice(1));
    await nextTick();
    expect(music.feed.engine?.queue[music.feed.engine.currentIndex]).toMatchObject({ id: 't2' });
    expect(music.feed.woken).toBe(woken + 1);
    const program = useProgramStore();
    expect(music.feed.sending).toEqual([false]);
    program.show = { id: 's', title: 'Шоу', blocks: [{ id: 'b', type: 'visualizer' }] } as never;
    await nextTick();
    expect(music.feed.sending).toEqual([false, true]);
    steps.stopVisualizerFeed();
    expect(music.feed.stopped).toBe(1);
  });

  test('the player keys act only while registered; M mutes the music channel with its log line', async () => {
    const { steps, player, music, logged } = setUp({ [PLAYER_TRACKS_KEY]: tracks(2) });
    disposeLast = () => steps.disposeMusicEngine();
    steps.loadTrackLibrary();
    music.keyTarget.dispatchEvent(key(' '));
    expect(player.engine.isPlaying).toBe(false);
    steps.registerPlayerKeys();
    const space = key(' ');
    music.keyTarget.dispatchEvent(space);
    await flush();
    expect(player.engine.isPlaying).toBe(true);
    expect(space.defaultPrevented).toBe(true);
    music.keyTarget.dispatchEvent(key('m'));
    expect(player.mixer.mixChannels.music.muted).toBe(true);
    expect(logged()).toContain('Микшер: «Музыка (DJ)» выключен (M)');
    steps.removePlayerKeys();
    music.keyTarget.dispatchEvent(key('m'));
    expect(player.mixer.mixChannels.music.muted).toBe(true);
  });

  test('Escape closes the settings pop-up first, the placement dialog only after it', () => {
    const { steps, music } = setUp();
    disposeLast = () => steps.disposeMusicEngine();
    steps.registerPlayerKeys();
    const layout = useLayoutStore();
    const placement = useMediaInProgramStore();
    layout.settingsOpen = true;
    placement.openUseMedia({ id: 'm1', title: 'Зал', kind: 'image' });
    music.keyTarget.dispatchEvent(key('Escape'));
    expect([layout.settingsOpen, placement.useMediaItem]).toEqual([false, { id: 'm1', title: 'Зал', kind: 'image' }]);
    music.keyTarget.dispatchEvent(key('Escape'));
    expect(placement.useMediaItem).toBeNull();
    steps.removePlayerKeys();
  });

  test('the system media controls show the current track, with the stand-in artist when it has none', async () => {
    const { steps, player, music } = setUp();
    disposeLast = () => steps.disposeMusicEngine();
    steps.registerPlayerKeys();
    expect([...music.session.handlers.keys()]).toContain('nexttrack');
    player.engine.setQueue(tracks(1));
    await nextTick();
    await flush();
    expect(music.session.metadata).toMatchObject({ title: 'Трек 1', artist: 'Tarvelo DJ', album: '' });
    steps.removePlayerKeys();
  });

  test('the meters run only while the mixer pop-up is open and drop to zero when it closes', async () => {
    const { steps, player, music } = setUp();
    disposeLast = () => steps.disposeMusicEngine();
    player.mixerOpen = true;
    await nextTick();
    expect(music.page.pendingFrames).toBe(1);
    player.meters.meterMusic = 0.7;
    player.mixerOpen = false;
    await nextTick();
    expect([music.page.pendingFrames, player.meters.meterMusic]).toEqual([0, 0]);
  });

  test('shut-down stops the meters and the engine, whose decks then ignore their events', async () => {
    const { steps, player, music } = setUp();
    player.mixerOpen = true;
    await nextTick();
    await player.engine.playTracks(tracks(1));
    steps.disposeMeters();
    steps.disposeMusicEngine();
    expect(music.page.pendingFrames).toBe(0);
    music.audios[0].emit('pause');
    expect(player.engine.isPlaying).toBe(true);
  });
});
