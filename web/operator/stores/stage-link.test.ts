import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { nextTick } from 'vue';
import { usePlayerStore } from '../../music/store/player';
import { musicSteps } from '../music-link';
import { fakeConsole, openQuestion } from '../testing/fake-console';
import { useBrowserStageStore } from './browser-stage';
import { useLogStore } from './log';
import { useProgramStore } from './program';
import { useSettingsStore } from './settings';
import type { Show } from '../../core/show/model';
import type { HungPageOutcome } from '../../core/host/host-records';
import { BUSY_OFFER_MS, HANG_RECOVERY_MS, START_DEADLINE_MS } from './heartbeat';
import { STAGE_HUNG_RELOADED, STAGE_PAGE_DOWN, STAGE_RELOAD_OFFER, useStageLinkStore } from './stage-link';
import { STAGE_BUSY_SILENT, STAGE_ENDS_SPENT, STAGE_PROCESS_UNKNOWN, STAGE_START_SILENT } from './stage-silence';

const beat = (fps?: number, profileKind = 'balanced') => ({
  phase: 'active',
  index: 0,
  visibility: 'visible',
  render: fps === undefined ? null : { fps, width: 1920, height: 1080, profileKind, ageMs: 10 },
});

function linked(options: Parameters<typeof fakeConsole>[0] = {}) {
  const fake = fakeConsole(options);
  const link = useStageLinkStore();
  link.listenStageBridge();
  return { ...fake, link, program: useProgramStore(), logged: () => useLogStore().lines.map((line) => line.body) };
}

beforeEach(() => {
  vi.useFakeTimers({ now: 1_000_000 });
});
let disposePlayer: (() => void) | null = null;
afterEach(() => {
  openQuestion()?.answer(false);
  disposePlayer?.();
  disposePlayer = null;
  vi.useRealTimers();
});

describe('the stage status', () => {
  test.each([
    ['desktop, window closed', { isDesktop: true, open: false, beats: 0, silent: false }, 'off', 'Сцена закрыта'],
    [
      'web page, no beat yet',
      { isDesktop: false, open: false, beats: 0, silent: false },
      'warn',
      'Сцена подключается…',
    ],
    [
      'desktop, open, no beat yet',
      { isDesktop: true, open: true, beats: 0, silent: false },
      'warn',
      'Сцена подключается…',
    ],
    ['beating', { isDesktop: true, open: true, beats: 1, silent: false }, 'on', 'Сцена на связи'],
    ['silent after beats', { isDesktop: false, open: false, beats: 1, silent: true }, 'warn', 'Сцена не отвечает'],
  ])('%s', async (_name, setup, tone, label) => {
    const { link, bridge } = linked({ isDesktop: setup.isDesktop });
    link.stageOpen = setup.open;
    link.startWatchdog();
    for (let n = 0; n < setup.beats; n += 1) bridge.deliver('tarvelo:stageHeartbeat', beat(60));
    if (setup.silent) vi.advanceTimersByTime(12000);
    expect(link.stageStatus).toMatchObject({ tone, label });
  });
});

describe('the watchdog', () => {
  test.each([
    ['just after a watchdog tick goes silent 12 s later', 3000, 12000],
    ['just before a watchdog tick goes silent 9 s later', 5999, 9001],
  ])('a beat %s', (_name, beatAt, silentAfter) => {
    const { link, bridge } = linked();
    link.startWatchdog();
    vi.advanceTimersByTime(beatAt);
    bridge.deliver('tarvelo:stageHeartbeat', beat());
    vi.advanceTimersByTime(silentAfter - 1);
    expect(link.stageOnline).toBe(true);
    vi.advanceTimersByTime(1);
    expect(link.stageOnline).toBe(false);
  });

  test('logs the silence once, and a beat brings the link back', () => {
    const { link, bridge, logged } = linked();
    link.startWatchdog();
    link.startWatchdog();
    bridge.deliver('tarvelo:stageHeartbeat', beat());
    vi.advanceTimersByTime(60000);
    expect(logged()).toEqual(['Сцена: связь установлена', 'Сцена: нет ответа — проверьте окно на проекторе']);
    bridge.deliver('tarvelo:stageHeartbeat', beat());
    expect(link.stageStatus.label).toBe('Сцена на связи');
    expect(logged().at(-1)).toBe('Сцена: связь установлена');
  });

  test('inside the desktop host a closed window turns the link off without the silence line', async () => {
    const { link, bridge, logged, host } = linked({ isDesktop: true });
    host.open = true;
    await link.askStageOpen();
    link.startWatchdog();
    bridge.deliver('tarvelo:stageHeartbeat', beat());
    link.stageOpen = false;
    vi.advanceTimersByTime(3000);
    expect(link.stageOnline).toBe(false);
    expect(logged()).toEqual(['Сцена: связь установлена']);
  });

  test('inside the desktop host it sleeps while the stage window is closed and watches once it opens', async () => {
    const { link, bridge, logged, host } = linked({ isDesktop: true });
    const idle = vi.getTimerCount();
    link.startWatchdog();
    expect(vi.getTimerCount()).toBe(idle);
    host.open = true;
    await link.askStageOpen();
    expect(vi.getTimerCount()).toBe(idle + 1);
    bridge.deliver('tarvelo:stageHeartbeat', beat());
    vi.advanceTimersByTime(12000);
    expect(link.stageOnline).toBe(false);
    expect(logged()).toContain('Сцена: нет ответа — проверьте окно на проекторе');
  });

  test('stops with the store', () => {
    const { link, bridge, logged } = linked();
    link.startWatchdog();
    bridge.deliver('tarvelo:stageHeartbeat', beat());
    link.stopWatchdog();
    vi.advanceTimersByTime(60000);
    expect(link.stageOnline).toBe(true);
    expect(logged()).toHaveLength(1);
  });
});

describe('heartbeats', () => {
  test('three low beats after the grace time make the stage slow and log the advice once', () => {
    const offer = vi.fn(async () => {});
    const { link, bridge, logged } = linked({ steps: { offerEconomyMode: offer } });
    bridge.deliver('tarvelo:stageHeartbeat', beat(60));
    vi.advanceTimersByTime(6000);
    bridge.deliver('tarvelo:stageHeartbeat', beat(20));
    bridge.deliver('tarvelo:stageHeartbeat', beat(20));
    expect(link.stageSlow).toBe(false);
    bridge.deliver('tarvelo:stageHeartbeat', beat(30));
    expect(link.stageSlow).toBe(false);
    for (const fps of [20, 20, 19.6, 21]) bridge.deliver('tarvelo:stageHeartbeat', beat(fps));
    expect(link.stageSlow).toBe(true);
    expect(link.stageRenderStats).toEqual({ fps: 21, width: 1920, height: 1080, profileKind: 'balanced', ageMs: 10 });
    expect(logged().filter((line) => line.startsWith('Сцена: низкий FPS'))).toEqual([
      'Сцена: низкий FPS (20) — включите «Экономный» в Настройки → Сцена',
    ]);
    expect(offer).toHaveBeenCalledTimes(1);
    const warnings = () =>
      useLogStore()
        .lines.filter((line) => line.body.startsWith('Сцена: низкий FPS'))
        .reduce((sum, line) => sum + line.repeat, 0);
    vi.advanceTimersByTime(590000);
    bridge.deliver('tarvelo:stageHeartbeat', beat(20));
    expect(warnings()).toBe(1);
    vi.advanceTimersByTime(10001);
    bridge.deliver('tarvelo:stageHeartbeat', beat(20));
    expect(warnings()).toBe(2);
  });

  test('an "eco" stage gets the advice to close windows and no offer; a beat without figures clears them', () => {
    const offer = vi.fn(async () => {});
    const { link, bridge, logged } = linked({ steps: { offerEconomyMode: offer } });
    useSettingsStore().renderMode = 'eco';
    bridge.deliver('tarvelo:stageHeartbeat', beat(60));
    vi.advanceTimersByTime(6000);
    for (let n = 0; n < 3; n += 1) bridge.deliver('tarvelo:stageHeartbeat', beat(12, 'eco'));
    expect(logged().at(-1)).toBe('Сцена: низкий FPS (12) — закройте лишние окна/вкладки — нагрузка на видеокарту');
    expect(offer).not.toHaveBeenCalled();
    bridge.deliver('tarvelo:stageHeartbeat', beat());
    expect([link.stageRenderStats, link.stageSlow]).toEqual([null, true]);
  });

  test('low beats within 5 s of the link coming up do not make the stage slow', () => {
    const { link, bridge } = linked();
    for (let n = 0; n < 4; n += 1) bridge.deliver('tarvelo:stageHeartbeat', beat(10));
    expect(link.stageSlow).toBe(false);
  });

  test.each([{ fps: 'fast' }, { fps: 0 }, { fps: -3 }, { fps: Number.NaN }, 'junk', null])(
    'a render of %j counts as no figures',
    (render) => {
      const { link, bridge } = linked();
      bridge.deliver('tarvelo:stageHeartbeat', { render });
      expect([link.stageOnline, link.stageRenderStats]).toEqual([true, null]);
    },
  );
});

describe('what the stage sends', () => {
  test('a sync request is answered with the full program, or the short form without one', async () => {
    const { bridge, program } = linked();
    bridge.deliver('tarvelo:syncRequest');
    expect(bridge.sent[0]).toEqual({
      command: 'tarvelo:showLoaded',
      payload: { showId: null, title: null, show: null, index: -1, phase: 'idle', mediaPaths: {} },
    });
    await program.refreshOperatorData();
    bridge.sent.length = 0;
    bridge.deliver('tarvelo:syncRequest');
    expect(bridge.sent[0]).toMatchObject({
      command: 'tarvelo:showLoaded',
      payload: { showId: 'show-demo', overlay: 'none' },
    });
  });

  test.each([
    [{ kind: 'video', code: 4, hint: 'Формат не поддерживается' }, 'Сцена: Формат не поддерживается'],
    [{ kind: 'video' }, 'Сцена: Не удалось воспроизвести видео.'],
    [undefined, 'Сцена: Не удалось воспроизвести видео.'],
  ])('a media error %j is logged and marked', (payload, line) => {
    const { bridge, program, logged } = linked();
    bridge.deliver('tarvelo:mediaError', payload);
    expect(logged()).toEqual([line]);
    expect(program.lastError).toBe('Видео не воспроизводится — см. журнал');
  });

  // The stage keeps its picture and shows no error: the console says why its block did not start.
  test.each([
    [
      { index: 1, message: 'Блок «Фото»: слишком большое' },
      ['Сцена: Блок «Фото»: слишком большое'],
      'Блок «Фото»: слишком большое',
    ],
    [{ index: 1, message: 'x'.repeat(5000) }, [`Сцена: ${'x'.repeat(1000)}`], 'x'.repeat(1000)],
    [{ index: 1, message: { text: 'нет' } }, [], ''],
    [undefined, [], ''],
  ])('a block that failed its start on the stage (%j) is logged and marked', (payload, lines, error) => {
    const { bridge, program, logged } = linked();
    bridge.deliver('tarvelo:blockFailed', payload);
    expect(logged()).toEqual(lines);
    expect(program.lastError).toBe(error);
  });

  test('its own commands and unknown ones are ignored; a second listen replaces the first', () => {
    const { bridge, link, logged } = linked();
    link.listenStageBridge();
    expect(bridge.listeners).toBe(1);
    bridge.deliver('next');
    bridge.deliver('tarvelo:stepChanged', { index: 1 });
    expect([bridge.sent, logged()]).toEqual([[], []]);
  });
});

describe("the answer to a stage's sync request", () => {
  /** A console with the real mixer behind its steps; `mix` sets the mixer as the operator would. */
  function mixed(mix: (player: ReturnType<typeof usePlayerStore>) => void, options: Parameters<typeof linked>[0] = {}) {
    const fake = linked(options);
    const player = usePlayerStore();
    disposePlayer = () => player.disposeMusicEngine();
    Object.assign(fake.steps, musicSteps(player));
    player.mixer.setChannelVolume('program', 0.31);
    player.mixer.setMasterVolume(0.5);
    mix(player);
    fake.bridge.sent.length = 0;
    return { ...fake, player };
  }
  const answer = (volume: number, mode = 'auto') => [
    { command: 'setStageVolume', payload: { volume } },
    { command: 'tarvelo:renderProfile', payload: { mode } },
  ];

  test.each<[string, (player: ReturnType<typeof usePlayerStore>) => void, number]>([
    ['the program at 31 % under the master at 50 %', () => {}, 0.31 * 0.5],
    ['the program channel muted', (p) => p.mixer.toggleChannelMute('program'), 0],
    ['another channel solo', (p) => p.mixer.toggleChannelSolo('music'), 0],
    ['the program channel solo', (p) => p.mixer.toggleChannelSolo('program'), 0.31 * 0.5],
    ['the master muted', (p) => p.mixer.toggleMasterMute(), 0],
    ['the browser on the stage', () => useBrowserStageStore().setBrowserOnStage(true), 0],
  ])('%s: the sync is followed by the volume and the render mode', async (_name, mix, volume) => {
    const { bridge, program } = mixed(mix);
    bridge.deliver('tarvelo:syncRequest');
    expect(bridge.sent.slice(1)).toEqual(answer(volume));
    await program.refreshOperatorData();
    useSettingsStore().setRenderMode('eco');
    bridge.sent.length = 0;
    bridge.deliver('tarvelo:syncRequest');
    expect(bridge.sent.map((m) => m.command)).toEqual([
      'tarvelo:showLoaded',
      'setStageVolume',
      'tarvelo:renderProfile',
    ]);
    expect(bridge.sent.slice(1)).toEqual(answer(volume, 'eco'));
  });

  test('a reloaded page of the open stage keeps the browser over it, silent; a reopened stage has neither', async () => {
    const { bridge, host, link } = mixed(() => {}, { isDesktop: true });
    link.listenStageClosed();
    await link.openStage();
    useBrowserStageStore().setBrowserOnStage(true);
    bridge.sent.length = 0;
    host.hostEvent('web-process-ended', { label: 'stage', reason: 'crashed', reloading: true });
    bridge.deliver('tarvelo:syncRequest');
    expect(useBrowserStageStore().browserOnStage).toBe(true);
    expect(bridge.sent.slice(1)).toEqual(answer(0));

    host.closeStage();
    await link.openStage();
    bridge.sent.length = 0;
    bridge.deliver('tarvelo:syncRequest');
    expect(useBrowserStageStore().browserOnStage).toBe(false);
    expect(bridge.sent.slice(1)).toEqual(answer(0.31 * 0.5));
  });
});

describe('the stage window', () => {
  test('reconnecting inside the host opens it and sends the program and the step', async () => {
    const { link, bridge, program, logged } = linked({ isDesktop: true });
    await program.refreshOperatorData();
    bridge.sent.length = 0;
    await link.reconnectStage();
    expect(link.stageOpen).toBe(true);
    expect(bridge.sent.map((m) => m.command)).toEqual(['tarvelo:showLoaded', 'tarvelo:stepChanged']);
    expect(logged().at(-1)).toBe('Сцена: переподключение…');
  });

  test('reconnecting in a plain browser asks for the state', async () => {
    const { link, bridge, logged } = linked();
    bridge.deliver('tarvelo:stageHeartbeat', beat());
    await link.reconnectStage();
    expect([link.stageOnline, link.lastHeartbeatAt, link.stageStatus.label]).toEqual([false, 0, 'Сцена подключается…']);
    expect(bridge.sent).toEqual([{ command: 'tarvelo:syncRequest' }]);
    expect(logged().at(-1)).toBe('Сцена: запрошено актуальное состояние');
  });

  test.each([
    ['openStage', 'Ошибка сцены: нет дисплея'],
    ['reconnectStage', 'Сцена: не удалось открыть окно — нет дисплея'],
  ] as const)('a failing %s sets the error and logs it', async (operation, line) => {
    const { link, host, program, logged, bridge } = linked({ isDesktop: true });
    host.openFails = 'нет дисплея';
    await link[operation]();
    expect([link.stageOpen, program.lastError, logged().at(-1), bridge.sent]).toEqual([false, 'нет дисплея', line, []]);
  });

  test('opening it sends nothing; "stage-closed" closes the link from any state', async () => {
    const { link, host, bridge, logged } = linked({ isDesktop: true });
    link.listenStageClosed();
    await link.openStage();
    bridge.deliver('tarvelo:stageHeartbeat', beat());
    expect(bridge.sent).toEqual([]);
    host.closeStage();
    expect([link.stageOpen, link.stageOnline, link.lastHeartbeatAt, link.stageStatus.label]).toEqual([
      false,
      false,
      0,
      'Сцена закрыта',
    ]);
    expect(logged()).toEqual(['Сцена открыта', 'Сцена: связь установлена', 'Сцена закрыта (вручную)']);
  });

  test('closing it while the browser is mirrored stops the mirror, restores the program sound and logs both lines', () => {
    const applyMixerSettings = vi.fn();
    const { link, host, logged } = linked({ isDesktop: true, steps: { applyMixerSettings } });
    const browserStage = useBrowserStageStore();
    browserStage.setBrowserOnStage(true);
    link.listenStageClosed();
    const before = logged().length;
    host.closeStage();
    expect(browserStage.browserOnStage).toBe(false);
    expect(applyMixerSettings).toHaveBeenCalledTimes(2);
    expect(logged().slice(before)).toEqual([
      'Сцена закрыта (вручную)',
      'Браузер: вывод на сцену отключён (сцена закрыта)',
    ]);
  });

  test('in a plain browser the stage button only names the stage page', async () => {
    const { link, logged } = linked();
    await link.openStage();
    expect(logged()).toEqual(['Сцена: откройте страницу сцены отдельно — http://127.0.0.1:5173/?stage=1']);
  });
});

describe('a stage page that loses its web process', () => {
  const ended = (reason: string, reloading: boolean, label = 'stage') => ({ label, reason, reloading });

  test('a page the host loads again is awaited, sent the show when it asks, and welcomed by its first beat', async () => {
    const { link, host, bridge, program, logged } = linked({ isDesktop: true });
    link.listenStageClosed();
    await link.openStage();
    await program.refreshOperatorData();
    bridge.deliver('tarvelo:stageHeartbeat', beat());
    bridge.sent.length = 0;
    host.hostEvent('web-process-ended', ended('crashed', true));
    expect(link.stageStatus.label).toBe('Сцена подключается…');
    bridge.deliver('tarvelo:syncRequest');
    expect(bridge.sent[0]).toMatchObject({ command: 'tarvelo:showLoaded', payload: { showId: 'show-demo' } });
    bridge.deliver('tarvelo:stageHeartbeat', beat());
    bridge.deliver('tarvelo:syncRequest');
    expect(link.stageStatus.label).toBe('Сцена на связи');
    expect(logged().slice(-3)).toEqual([
      'Сцена: страница аварийно завершилась — перезагружаем, текущий блок вернётся сам',
      'Сцена: страница загружена заново, программа и текущий блок отправлены',
      'Сцена: связь установлена',
    ]);
  });

  test('a page left by the host marks the error and sends the operator to the reconnect button', async () => {
    const { link, host, program, bridge, logged } = linked({ isDesktop: true });
    link.listenStageClosed();
    await link.openStage();
    bridge.deliver('tarvelo:stageHeartbeat', beat());
    host.hostEvent('web-process-ended', ended('memory', false));
    expect([link.stageStatus.label, program.lastError]).toEqual(['Сцена не отвечает', STAGE_PAGE_DOWN]);
    expect(logged().at(-1)).toBe(
      'Сцена: страница превысила лимит памяти сразу после перезагрузки — автоматическая перезагрузка остановлена. Нажмите «Переподключить»',
    );
  });

  test.each([
    ['the operator page', ended('crashed', true, 'operator')],
    ['an unknown reason', ended('tired', true)],
    ['no record', 'stage'],
    ['a text flag', { label: 'stage', reason: 'crashed', reloading: 'yes' }],
  ])('%s is not about the stage page', async (_name, payload) => {
    const { link, host, bridge, logged } = linked({ isDesktop: true });
    link.listenStageClosed();
    bridge.deliver('tarvelo:stageHeartbeat', beat());
    host.hostEvent('web-process-ended', payload);
    expect([link.stageOnline, logged()]).toEqual([true, ['Сцена: связь установлена']]);
  });
});

describe('a silent stage', () => {
  const GAME_SHOW: Show = {
    id: 'show-hang',
    title: 'Вечер',
    version: 1,
    blocks: [
      { type: 'game', id: 'g1', title: 'Квиз', gameId: 'com.example.quiz', packageVersion: '1.0.0' },
      { type: 'splash', id: 's1', title: 'Заставка', color: '#1e3a8a' },
    ],
  };

  /** A stage that beat once and has been silent since; `live` puts a block of the game show live. */
  async function silenced(
    options: {
      isDesktop: boolean;
      live?: number;
      overlay?: 'none' | 'black';
      reloadFails?: string;
      page?: HungPageOutcome;
    },
    silentMs = 12000,
  ) {
    const fake = linked(options);
    fake.host.reloadFails = options.reloadFails ?? null;
    fake.host.hungPage = options.page ?? 'ended';
    fake.link.listenStageClosed();
    await fake.link.openStage();
    if (options.live !== undefined) {
      fake.program.show = GAME_SHOW;
      fake.program.currentIndex = options.live;
      fake.program.overlay = options.overlay ?? 'none';
    }
    fake.link.startWatchdog();
    fake.bridge.deliver('tarvelo:stageHeartbeat', beat());
    await advance(silentMs);
    return fake;
  }
  /** Moves the clock on, letting each host answer land before the next timer. */
  async function advance(ms: number) {
    for (let left = ms; left > 0; left -= 500) {
      vi.advanceTimersByTime(Math.min(500, left));
      await flush();
    }
  }
  const flush = () => new Promise<void>((resolve) => queueMicrotask(resolve)).then(() => Promise.resolve());

  test.each([
    ['no program', {}],
    ['a splash live', { live: 1 }],
    ['a game under the black screen', { live: 0, overlay: 'black' as const }],
  ])('with %s, a page blocked for 10 s is ended and loaded again by itself', async (_name, live) => {
    const { link, host, bridge, logged } = await silenced({ isDesktop: true, ...live }, 9999);
    expect(host.hungAsks).toBe(0);
    await advance(1);
    expect(host.hungAsks).toBe(1);
    expect(logged().at(-1)).toBe(STAGE_HUNG_RELOADED);
    expect(openQuestion()).toBeNull();
    expect(link.stageStatus.label).toBe('Сцена подключается…');
    bridge.deliver('tarvelo:syncRequest');
    bridge.deliver('tarvelo:stageHeartbeat', beat());
    expect(logged().slice(-2)).toEqual([
      'Сцена: страница загружена заново, программа и текущий блок отправлены',
      'Сцена: связь установлена',
    ]);
    await advance(HANG_RECOVERY_MS);
    expect(host.hungAsks).toBe(2);
  });

  test('a busy page is asked about every 3 s, left alone, and offered to the operator after 30 s', async () => {
    const { host, bridge, logged } = await silenced({ isDesktop: true, page: 'busy' }, HANG_RECOVERY_MS);
    expect(host.hungAsks).toBe(1);
    await advance(BUSY_OFFER_MS - HANG_RECOVERY_MS - 1);
    expect(host.hungAsks).toBe(7);
    expect(openQuestion()).toBeNull();
    await advance(1);
    expect(host.hungAsks).toBe(8);
    expect(openQuestion()?.message).toBe(STAGE_RELOAD_OFFER);
    await advance(9000);
    expect(logged().filter((line) => line === STAGE_BUSY_SILENT)).toHaveLength(1);
    expect([host.reloads, logged().includes(STAGE_HUNG_RELOADED)]).toEqual([0, false]);
    bridge.deliver('tarvelo:stageHeartbeat', beat());
    await flush();
    expect(openQuestion()).toBeNull();
  });

  test('a busy page that then blocks is ended, the offer taken back', async () => {
    const { host, logged } = await silenced({ isDesktop: true, page: 'busy' }, 31000);
    expect(openQuestion()?.message).toBe(STAGE_RELOAD_OFFER);
    host.hungPage = 'ended';
    await advance(3000);
    expect(logged().at(-1)).toBe(STAGE_HUNG_RELOADED);
    expect(openQuestion()).toBeNull();
  });

  test.each<[string, HungPageOutcome | 'fails', string, number]>([
    ['a page ended too often lately is offered at once', 'spent', STAGE_ENDS_SPENT, HANG_RECOVERY_MS],
    ['a page whose process is not known is offered after 30 s', 'unknown', STAGE_PROCESS_UNKNOWN, BUSY_OFFER_MS],
    [
      'a host that cannot tell is offered after 30 s',
      'fails',
      'Сцена: не удалось проверить страницу — нет окна',
      BUSY_OFFER_MS,
    ],
  ])('%s, saying why once', async (_name, page, line, offeredAt) => {
    const { host, logged, link } = await silenced(
      {
        isDesktop: true,
        page: page === 'fails' ? 'busy' : page,
        reloadFails: page === 'fails' ? 'нет окна' : undefined,
      },
      HANG_RECOVERY_MS,
    );
    expect(logged()).toContain(line);
    if (offeredAt > HANG_RECOVERY_MS) {
      await advance(offeredAt - HANG_RECOVERY_MS - 1);
      expect(openQuestion()).toBeNull();
      await advance(1);
    }
    expect(openQuestion()?.message).toBe(STAGE_RELOAD_OFFER);
    expect(link.stageStatus.label).toBe('Сцена не отвечает');
    await advance(30000);
    expect(logged().filter((said) => said === line)).toHaveLength(1);
    expect(host.reloads).toBe(0);
  });

  test.each([
    ['ended by itself', {}, HANG_RECOVERY_MS, () => {}],
    ['asked for by the operator', { live: 0 }, 12000, () => openQuestion()!.answer(true)],
    ['loaded again by the host after a crash', { page: 'busy' as const }, 5000, () => {}],
  ])('a page %s that does not beat within 15 s does not answer and is offered', async (name, options, at, take) => {
    const fake = await silenced({ isDesktop: true, ...options }, at);
    if (name.includes('crash'))
      fake.host.hostEvent('web-process-ended', { label: 'stage', reason: 'crashed', reloading: true });
    take();
    await flush();
    expect(fake.link.stageStatus.label).toBe('Сцена подключается…');
    await advance(START_DEADLINE_MS - 1000);
    expect(openQuestion()).toBeNull();
    await advance(1000);
    expect(fake.link.stageStatus.label).toBe('Сцена не отвечает');
    expect(fake.logged()).toContain(STAGE_START_SILENT);
    expect(openQuestion()?.message).toBe(STAGE_RELOAD_OFFER);
    fake.bridge.deliver('tarvelo:stageHeartbeat', beat());
    await flush();
    expect([fake.link.stageStatus.label, openQuestion()]).toEqual(['Сцена на связи', null]);
  });

  test('a watchdog tick that hears the silence first logs it and offers nothing', async () => {
    const { link, bridge, logged } = linked({ isDesktop: true });
    await link.openStage();
    link.startWatchdog();
    vi.advanceTimersByTime(2500);
    bridge.deliver('tarvelo:stageHeartbeat', beat());
    vi.advanceTimersByTime(9600);
    expect(logged().at(-1)).toBe('Сцена: нет ответа — проверьте окно на проекторе');
    await Promise.resolve();
    expect(openQuestion()).toBeNull();
  });

  test('the lines say how long the page was silent', () => {
    expect(STAGE_HUNG_RELOADED).toBe(
      'Сцена: страница не отвечала 10 с — её процесс завершён, страница загружается заново с текущим блоком',
    );
    expect(STAGE_BUSY_SILENT).toBe('Сцена: страница занята и не отвечает 30 с — перезагрузить её может оператор');
    expect(STAGE_START_SILENT).toBe('Сцена: страница не ответила за 15 с после загрузки');
  });

  test('beats keep it alive, and a closed window, an ended page or a plain browser are not judged', async () => {
    const beating = await silenced({ isDesktop: true }, 0);
    for (let n = 0; n < 10; n += 1) {
      await advance(3000);
      beating.bridge.deliver('tarvelo:stageHeartbeat', beat());
    }
    beating.host.closeStage();
    await advance(60000);
    expect(beating.host.hungAsks).toBe(0);

    const ended = await silenced({ isDesktop: true }, 0);
    ended.host.hostEvent('web-process-ended', { label: 'stage', reason: 'memory', reloading: false });
    await advance(60000);
    expect(ended.host.hungAsks).toBe(0);

    const web = await silenced({ isDesktop: false }, 60000);
    expect(web.host.hungAsks).toBe(0);
  });

  test('silence is measured on a clock that the machine time does not move', async () => {
    const { host } = await silenced({ isDesktop: true }, 0);
    vi.setSystemTime(Date.now() + 60000);
    await advance(HANG_RECOVERY_MS - 1);
    expect(host.hungAsks).toBe(0);
  });

  test('a console that was held up itself first hears the beats queued behind its check', async () => {
    const { host, bridge, env } = await silenced({ isDesktop: true }, 0);
    const clock = env.elapsed;
    env.elapsed = () => clock() + 20000;
    vi.advanceTimersByTime(HANG_RECOVERY_MS);
    env.elapsed = clock;
    bridge.deliver('tarvelo:stageHeartbeat', beat());
    await advance(HANG_RECOVERY_MS - 1);
    expect(host.hungAsks).toBe(0);
    await advance(1);
    expect(host.hungAsks).toBe(1);
  });

  test('a console that was held up itself and hears no beat after all judges the page a moment later', async () => {
    const { host, env } = await silenced({ isDesktop: true }, 0);
    const clock = env.elapsed;
    env.elapsed = () => clock() + 20000;
    vi.advanceTimersByTime(HANG_RECOVERY_MS);
    expect(host.hungAsks).toBe(0);
    await advance(1000);
    expect(host.hungAsks).toBe(1);
  });

  test('a game live keeps the offer and its page; stepping away from it judges the page at once', async () => {
    const { host, program, logged } = await silenced({ isDesktop: true, live: 0 }, 60000);
    expect(openQuestion()?.message).toBe(STAGE_RELOAD_OFFER);
    expect(host.hungAsks).toBe(0);
    program.currentIndex = 1;
    await nextTick();
    await flush();
    expect(host.hungAsks).toBe(1);
    expect(openQuestion()).toBeNull();
    expect(logged().at(-1)).toBe(STAGE_HUNG_RELOADED);
  });

  test('a page hung under a game and then closed is not judged when the operator steps away', async () => {
    const { host, program } = await silenced({ isDesktop: true, live: 0 }, 60000);
    host.closeStage();
    await nextTick();
    program.currentIndex = 1;
    await nextTick();
    expect(host.hungAsks).toBe(0);
  });

  test('under a game the silence offers a reload; taking it loads the page again', async () => {
    const { link, host, logged } = await silenced({ isDesktop: true, live: 0 });
    expect(openQuestion()).toMatchObject({
      message: STAGE_RELOAD_OFFER,
      okLabel: 'Перезагрузить сцену',
      cancelLabel: 'Подождать',
    });
    openQuestion()!.answer(true);
    await vi.waitFor(() => expect(host.reloads).toBe(1));
    expect(link.stageStatus.label).toBe('Сцена подключается…');
    expect(logged().at(-1)).toBe('Сцена: страница перезагружается по просьбе оператора');
  });

  test('the offer is taken back when the stage beats again, and the next silence offers anew', async () => {
    const { bridge, host } = await silenced({ isDesktop: true, live: 0 });
    bridge.deliver('tarvelo:stageHeartbeat', beat());
    await flush();
    expect(openQuestion()).toBeNull();
    await advance(12000);
    expect(openQuestion()?.message).toBe(STAGE_RELOAD_OFFER);
    expect(host.reloads).toBe(0);
  });

  test('a reload taken by the operator that fails is logged as the error', async () => {
    const { program, logged } = await silenced({ isDesktop: true, reloadFails: 'окно «stage» не найдено', live: 0 });
    openQuestion()!.answer(true);
    await vi.waitFor(() => expect(program.lastError).toBe('окно «stage» не найдено'));
    expect(logged().at(-1)).toBe('Сцена: не удалось перезагрузить страницу — окно «stage» не найдено');
  });

  test('a plain browser has no page to reload: nothing is offered', async () => {
    await silenced({ isDesktop: false, live: 0 });
    expect(openQuestion()).toBeNull();
  });
});

describe('a console loaded again after its own crash', () => {
  test.each([
    ['takes the step the stage shows from its first beat', 'crashed', [2, 0], 2],
    ['ignores a step outside the program', 'crashed', [99], -1],
    ['an ordinary start keeps its own step', '', [2], -1],
  ])('%s', async (_name, recoveredFrom, indices, expected) => {
    const { bridge, program, env } = linked({ recoveredFrom });
    await program.refreshOperatorData();
    for (const index of indices) bridge.deliver('tarvelo:stageHeartbeat', { ...beat(), index });
    await vi.waitFor(() => expect(program.currentIndex).toBe(expected));
    expect(env.runtime.getCurrentIndex()).toBe(expected);
    expect(bridge.sent.filter((message) => message.command !== 'tarvelo:showLoaded')).toEqual([]);
  });

  test('a beat before the program is back is passed over; the first after it tells', async () => {
    const { bridge, program } = linked({ recoveredFrom: 'crashed' });
    bridge.deliver('tarvelo:stageHeartbeat', { ...beat(), index: 2, overlay: 'black' });
    await program.refreshOperatorData();
    expect(program.overlay).toBe('none');
    bridge.deliver('tarvelo:stageHeartbeat', { ...beat(), index: 2, overlay: 'black' });
    await vi.waitFor(() =>
      expect({ overlay: program.overlay, index: program.currentIndex }).toEqual({ overlay: 'black', index: 2 }),
    );
  });

  test.each([
    ['the black screen over a step', 'black', 1, { overlay: 'black', phase: 'black', index: 1 }],
    ['the emergency splash over a step', 'emergency', 2, { overlay: 'emergency', phase: 'active', index: 2 }],
    ['the black screen before any step', 'black', -1, { overlay: 'black', phase: 'black', index: -1 }],
    ['nothing it does not know', 'purple', 1, { overlay: 'none', phase: 'active', index: 1 }],
  ])('takes %s from its first beat and tells the stage nothing', async (_name, overlay, index, expected) => {
    const { bridge, program, logged } = linked({ recoveredFrom: 'crashed' });
    await program.refreshOperatorData();
    const syncs = bridge.sent.length;
    bridge.deliver('tarvelo:stageHeartbeat', { ...beat(), index, overlay });
    bridge.deliver('tarvelo:stageHeartbeat', { ...beat(), index: 0, overlay: 'none' });
    await vi.waitFor(() =>
      expect({ overlay: program.overlay, phase: program.phase, index: program.currentIndex }).toEqual(expected),
    );
    expect(bridge.sent.slice(syncs)).toEqual([]);
    if (expected.overlay === 'black')
      expect(logged()).toContain('Консоль: на сцене чёрный экран — кнопки консоли показывают это');
  });
});
