import { describe, expect, it, vi } from 'vitest';
import { createPlayerMediaSession, type MediaSessionLike } from './media-session';
import { createPlayerHotkeyHandler, type HotkeyEvent } from './player-hotkeys';
import { track } from './testing/engine-harness';

function setup(over: { settings?: boolean; placing?: unknown } = {}) {
  const music = {
    currentTime: 42,
    togglePlay: vi.fn(),
    play: vi.fn(),
    pause: vi.fn(),
    next: vi.fn(),
    prev: vi.fn(),
    seek: vi.fn(),
    toggleShuffle: vi.fn(),
    cycleRepeat: vi.fn(),
  };
  const settingsOpen = { value: over.settings ?? false };
  const useMediaItem = { value: over.placing ?? null };
  const closeUseMedia = vi.fn(() => (useMediaItem.value = null));
  const toggleChannelMute = vi.fn();
  const onKey = createPlayerHotkeyHandler({ music, settingsOpen, useMediaItem, closeUseMedia, toggleChannelMute });
  return { music, settingsOpen, useMediaItem, closeUseMedia, toggleChannelMute, onKey };
}

function press(key: string, mods: Partial<HotkeyEvent> = {}): HotkeyEvent & { prevented: boolean } {
  const event = {
    key,
    shiftKey: false,
    ctrlKey: false,
    altKey: false,
    metaKey: false,
    target: { tagName: 'BODY' },
    prevented: false,
    preventDefault() {
      event.prevented = true;
    },
    ...mods,
  };
  return event;
}

describe('player keys', () => {
  type Music = ReturnType<typeof setup>['music'];
  it.each<[string, Partial<HotkeyEvent>, (m: Music, mute: ReturnType<typeof vi.fn>) => void, boolean]>([
    [' ', {}, (m) => expect(m.togglePlay).toHaveBeenCalled(), true],
    ['ArrowRight', {}, (m) => expect(m.seek).toHaveBeenCalledWith(47), true],
    ['ArrowLeft', {}, (m) => expect(m.seek).toHaveBeenCalledWith(37), true],
    ['ArrowRight', { shiftKey: true }, (m) => expect(m.next).toHaveBeenCalled(), true],
    ['ArrowLeft', { shiftKey: true }, (m) => expect(m.prev).toHaveBeenCalled(), true],
    ['m', {}, (_, mute) => expect(mute).toHaveBeenCalledWith('music'), false],
    ['M', { shiftKey: true }, (_, mute) => expect(mute).toHaveBeenCalledWith('music'), false],
    ['s', {}, (m) => expect(m.toggleShuffle).toHaveBeenCalled(), false],
    ['S', {}, (m) => expect(m.toggleShuffle).toHaveBeenCalled(), false],
    ['r', {}, (m) => expect(m.cycleRepeat).toHaveBeenCalled(), false],
    ['R', {}, (m) => expect(m.cycleRepeat).toHaveBeenCalled(), false],
    ['n', {}, (m) => expect(m.next).toHaveBeenCalled(), false],
    ['N', {}, (m) => expect(m.next).toHaveBeenCalled(), false],
    ['p', {}, (m) => expect(m.prev).toHaveBeenCalled(), false],
    ['P', {}, (m) => expect(m.prev).toHaveBeenCalled(), false],
  ])('%s %o', (key, mods, check, prevented) => {
    const { music, toggleChannelMute, onKey } = setup();
    const event = press(key, mods);
    onKey(event);
    check(music, toggleChannelMute);
    expect(event.prevented).toBe(prevented);
    const calls = Object.values(music).filter((f) => typeof f === 'function' && f.mock.calls.length > 0);
    expect(calls.length + toggleChannelMute.mock.calls.length).toBe(1);
  });

  it.each<[string, Partial<HotkeyEvent>]>([
    ['s', { ctrlKey: true }],
    ['ArrowRight', { altKey: true }],
    [' ', { metaKey: true }],
    [' ', { target: { tagName: 'INPUT' } }],
    ['m', { target: { tagName: 'textarea' } }],
    ['n', { target: { tagName: 'SELECT' } }],
    ['ArrowLeft', { target: { tagName: 'DIV', isContentEditable: true } }],
    ['x', {}],
    ['Enter', {}],
    ['toString', {}],
  ])('%s %o does nothing to the player and keeps its default', (key, mods) => {
    const { music, toggleChannelMute, onKey } = setup();
    const event = press(key, mods);
    onKey(event);
    expect(Object.values(music).some((f) => typeof f === 'function' && f.mock.calls.length > 0)).toBe(false);
    expect(toggleChannelMute).not.toHaveBeenCalled();
    expect(event.prevented).toBe(false);
  });

  it('Escape closes the settings first, then the placement dialog, also from a text field', () => {
    const both = setup({ settings: true, placing: { id: 'media-1' } });
    both.onKey(press('Escape', { target: { tagName: 'INPUT' } }));
    expect(both.settingsOpen.value).toBe(false);
    expect(both.closeUseMedia).not.toHaveBeenCalled();
    both.onKey(press('Escape'));
    expect(both.closeUseMedia).toHaveBeenCalledTimes(1);
    both.onKey(press('Escape'));
    expect(both.closeUseMedia).toHaveBeenCalledTimes(1);
    const ctrl = setup({ settings: true });
    ctrl.onKey(press('Escape', { ctrlKey: true }));
    expect(ctrl.settingsOpen.value).toBe(true);
  });
});

describe('media session', () => {
  function session(refuse: string[] = []) {
    const handlers = new Map<string, (details: { seekTime?: unknown }) => void>();
    const value: MediaSessionLike & { handlers: typeof handlers } = {
      metadata: undefined,
      handlers,
      setActionHandler(action, handler) {
        if (refuse.includes(action)) throw new TypeError(`"${action}" is not a valid enum value`);
        if (handler) handlers.set(action, handler);
      },
    };
    return value;
  }

  function setupSession(refuse: string[] = [], resolveUrl = async (path: string) => `blob:${path}`) {
    const { music } = setup();
    const media = session(refuse);
    const player = createPlayerMediaSession({
      music,
      session: media,
      makeMetadata: (init) => ({ ...init }),
      resolveUrl,
    });
    return { music, media, player };
  }

  it('each action drives the engine; an action the platform refuses costs no other', () => {
    const { music, media, player } = setupSession(['seekto']);
    player.setupMediaSession();
    expect([...media.handlers.keys()]).toEqual([
      'play',
      'pause',
      'previoustrack',
      'nexttrack',
      'seekbackward',
      'seekforward',
    ]);
    media.handlers.get('seekbackward')!({});
    media.handlers.get('seekforward')!({});
    media.handlers.get('nexttrack')!({});
    media.handlers.get('play')!({});
    expect(music.seek.mock.calls).toEqual([[32], [52]]);
    expect(music.next).toHaveBeenCalled();
    expect(music.play).toHaveBeenCalled();
  });

  it('seekto goes to the asked time only when it is a number', () => {
    const { music, media, player } = setupSession();
    player.setupMediaSession();
    media.handlers.get('seekto')!({ seekTime: '12' });
    media.handlers.get('seekto')!({ seekTime: 12 });
    expect(music.seek.mock.calls).toEqual([[12]]);
  });

  it('shows the track with its cover; no artist reads "Tarvelo DJ"; no track clears it', async () => {
    const { media, player } = setupSession();
    await player.showTrack(track(1, { cover: 'media://cover-t1', album: 'Лето' }));
    expect(media.metadata).toEqual({
      title: 'Трек 1',
      artist: 'Tarvelo DJ',
      album: 'Лето',
      artwork: [{ src: 'blob:media://cover-t1', sizes: '512x512', type: 'image/jpeg' }],
    });
    await player.showTrack(track(2, { artist: 'Хор' }));
    expect(media.metadata).toMatchObject({ artist: 'Хор', album: '', artwork: [] });
    await player.showTrack(null);
    expect(media.metadata).toBeNull();
  });

  it('a cover the media store no longer holds, or one that fails, shows no artwork', async () => {
    const missing = setupSession([], async (path) => path);
    await missing.player.showTrack(track(1, { cover: 'media://cover-t1' }));
    expect(missing.media.metadata).toMatchObject({ artwork: [] });
    const failing = setupSession([], () => Promise.reject(new Error('нет базы')));
    await failing.player.showTrack(track(1, { cover: 'media://cover-t1' }));
    expect(failing.media.metadata).toMatchObject({ title: 'Трек 1', artwork: [] });
  });

  it('a newer track wins over an older one whose cover resolves later', async () => {
    let release!: (url: string) => void;
    const { media, player } = setupSession([], (path) =>
      path.endsWith('t1') ? new Promise((resolve) => (release = resolve)) : Promise.resolve(`blob:${path}`),
    );
    const older = player.showTrack(track(1, { cover: 'media://cover-t1' }));
    await player.showTrack(track(2));
    release('blob:old');
    await older;
    expect(media.metadata).toMatchObject({ title: 'Трек 2' });
  });

  it('without a media session nothing happens', async () => {
    const { music } = setup();
    const player = createPlayerMediaSession({
      music,
      session: undefined,
      makeMetadata: () => ({}),
      resolveUrl: async (p) => p,
    });
    player.setupMediaSession();
    await expect(player.showTrack(track(1))).resolves.toBeUndefined();
  });
});
