import { useIntervalFn } from '@vueuse/core';
import { defineStore } from 'pinia';
import { injectAskConfirm } from '../../core/console-keys';
import { computed, onScopeDispose, ref, watch } from 'vue';
import { StageCommand } from '../../core/bridge/commands';
import { receiverOf, type ToOperator } from '../../core/bridge/messages';
import { useBrowserStageStore } from './browser-stage';
import { useEnvStore } from './env';
import {
  CONNECT_GRACE_MS,
  HANG_RECOVERY_MS,
  LOW_BEATS,
  LOW_FPS,
  LOW_FPS_WARN_GAP_MS,
  renderOfBeat,
  SILENCE_MS,
  WATCHDOG_PERIOD_MS,
  type StageRenderStats,
} from './heartbeat';
import { createStageSilence } from './stage-silence';
import { useLogStore } from './log';
import { PAGE_ENDED_EVENT, readPageEnd, stagePageEndLine } from './page-ends';
import { useProgramStore } from './program';
import { useSettingsStore } from './settings';
import { useStagePositionStore } from './stage-position';
import { stageStatusOf } from './stage-status';
import { useConsoleStepsStore } from '../console-steps';

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

export const STAGE_RELOAD_OFFER =
  'Сцена не отвечает. Перезагрузить страницу сцены? Программа и текущий блок вернутся на сцену сами.';
export const STAGE_PAGE_DOWN = 'Страница сцены не запускается — см. журнал';
export const STAGE_HUNG_RELOADED = `Сцена: страница не отвечала ${HANG_RECOVERY_MS / 1000} с — её процесс завершён, страница загружается заново с текущим блоком`;

/** The link to the stage window: whether it is open, whether it answers, how well it draws. */
export const useStageLinkStore = defineStore('stage-link', () => {
  const askConfirm = injectAskConfirm();
  const env = useEnvStore().get();
  const { log } = useLogStore();
  const program = useProgramStore();
  const settings = useSettingsStore();
  const position = useStagePositionStore();

  const stageOpen = ref(false);
  const stageOnline = ref(false);
  const lastHeartbeatAt = ref(0);
  // When the last beat came, on a clock a change of the machine's time does not move.
  let lastBeatElapsed = 0;
  // A page loaded again has not beaten in time: it counts as not answering, not as connecting.
  const startOverdue = ref(false);
  const stageConnectedAt = ref(0);
  const stageRenderStats = ref<StageRenderStats | null>(null);
  const lowFpsBeats = ref(0);
  const stageSlow = ref(false);
  const lastLowFpsWarnAt = ref(0);
  // The stage page is being loaded again: its sync request tells that it is back.
  let stageReloading = false;
  let reloadOffer: AbortController | null = null;

  const stageStatus = computed(() =>
    stageStatusOf({
      isDesktop: env.isDesktop,
      stageOpen: stageOpen.value,
      stageOnline: stageOnline.value,
      lastHeartbeatAt: lastHeartbeatAt.value,
      startOverdue: startOverdue.value,
    }),
  );

  function judgeRender(payload: unknown, now: number): void {
    const render = renderOfBeat(payload);
    if (!render) {
      stageRenderStats.value = null;
      return;
    }
    stageRenderStats.value = render.stats;
    if (render.rawFps < LOW_FPS) lowFpsBeats.value += 1;
    else {
      lowFpsBeats.value = 0;
      stageSlow.value = false;
    }
    if (lowFpsBeats.value < LOW_BEATS || now - stageConnectedAt.value <= CONNECT_GRACE_MS) return;
    stageSlow.value = true;
    if (now - lastLowFpsWarnAt.value <= LOW_FPS_WARN_GAP_MS) return;
    lastLowFpsWarnAt.value = now;
    const advice =
      render.stats.profileKind === 'eco'
        ? 'закройте лишние окна/вкладки — нагрузка на видеокарту'
        : 'включите «Экономный» в Настройки → Сцена';
    log(`Сцена: низкий FPS (${render.stats.fps}) — ${advice}`);
    if (settings.renderMode !== 'eco')
      void useConsoleStepsStore()
        .steps.offerEconomyMode()
        .catch(() => {});
  }

  function withdrawReloadOffer(): void {
    reloadOffer?.abort();
    reloadOffer = null;
  }

  /**
   * A console loaded again after its crash knows the program but neither the step the stage shows,
   * nor whether the black screen or the emergency splash covers it, nor whether the show was stopped.
   */
  function takeStagePosition(payload: unknown): void {
    // The program comes back from storage a moment after the page starts: a beat before it could
    // place no step, so the first beat that finds the program tells.
    if (!program.show || !position.claim()) return;
    const { index, overlay, phase } = (payload ?? {}) as { index?: unknown; overlay?: unknown; phase?: unknown };
    const cover = overlay === 'black' || overlay === 'emergency' ? overlay : 'none';
    void program
      .followStage(typeof index === 'number' ? index : -1, cover, phase === 'stopped' ? 'stopped' : undefined)
      .finally(position.settle);
  }

  /** One heartbeat; the first after a silence is judged with the previous connection's counters. */
  function onHeartbeat(payload: unknown): void {
    const wasOnline = stageOnline.value;
    const now = env.now();
    stageOnline.value = true;
    lastHeartbeatAt.value = now;
    lastBeatElapsed = env.elapsed();
    startOverdue.value = false;
    withdrawReloadOffer();
    silence.beat();
    takeStagePosition(payload);
    judgeRender(payload, now);
    if (wasOnline) return;
    stageConnectedAt.value = now;
    lowFpsBeats.value = 0;
    stageSlow.value = false;
    log('Сцена: связь установлена');
  }

  function watchdogTick(): void {
    if (env.elapsed() - lastBeatElapsed <= SILENCE_MS) return;
    const wasOnline = stageOnline.value;
    noteSilence();
    // Any other page is judged once its silence has lasted long enough.
    if (wasOnline && gameHoldsStage()) offerReload();
  }

  /** The link stops answering, said once; the watchdog's tick may come after the silence was judged. */
  function noteSilence(): void {
    if (!stageOnline.value) return;
    stageOnline.value = false;
    log('Сцена: нет ответа — проверьте окно на проекторе');
  }

  /**
   * A game may keep its page busy that long on purpose, and ending it loses the game's own state:
   * whether to is the operator's call.
   */
  function gameHoldsStage(): boolean {
    return program.currentStep?.type === 'game' && program.overlay === 'none';
  }

  const silence = createStageSilence({
    elapsed: () => env.elapsed(),
    watching: () => env.isDesktop && watchdogRuns.value,
    gameHolds: gameHoldsStage,
    endHungPage: () => env.host.endHungStagePage(),
    ended() {
      withdrawReloadOffer();
      markReloading();
      log(STAGE_HUNG_RELOADED);
    },
    offer() {
      noteSilence();
      offerReload();
    },
    startOverdue() {
      startOverdue.value = true;
    },
    log,
  });
  // Should the operator step away from a live game whose page went silent, the page is judged that moment.
  watch(gameHoldsStage, (holds) => {
    if (!holds) silence.gameLeft();
  });

  function markReloading(): void {
    stageOnline.value = false;
    lastHeartbeatAt.value = 0;
    startOverdue.value = false;
    stageReloading = true;
  }

  /** A hung page answers nothing: only loading it again brings the stage back. */
  function offerReload(): void {
    if (!env.isDesktop || reloadOffer) return;
    const offer = new AbortController();
    reloadOffer = offer;
    void askConfirm(STAGE_RELOAD_OFFER, {
      okLabel: 'Перезагрузить сцену',
      cancelLabel: 'Подождать',
      withdraw: offer.signal,
    }).then((yes) => {
      if (reloadOffer === offer) reloadOffer = null;
      if (yes) void reloadStage();
    });
  }

  /** Ends the stage page's web process and loads the page again, for the operator. */
  async function reloadStage(): Promise<void> {
    silence.stop();
    try {
      await env.host.reloadStageWindow();
    } catch (error) {
      program.lastError = messageOf(error);
      log(`Сцена: не удалось перезагрузить страницу — ${program.lastError}`);
      return;
    }
    markReloading();
    log('Сцена: страница перезагружается по просьбе оператора');
    silence.reloaded();
  }

  function onPageEnded(payload: unknown): void {
    const end = readPageEnd(payload);
    if (end?.label !== 'stage') return;
    withdrawReloadOffer();
    silence.stop();
    stageOnline.value = false;
    log(stagePageEndLine(end));
    if (end.reloading) {
      markReloading();
      silence.reloaded();
    } else {
      stageReloading = false;
      program.lastError = STAGE_PAGE_DOWN;
    }
  }

  const watchdog = useIntervalFn(watchdogTick, WATCHDOG_PERIOD_MS, { immediate: false });
  const watchdogStarted = ref(false);
  // Inside the desktop host a closed stage window has nothing to watch: the link is off at once
  // and the watchdog sleeps until the window opens again.
  const watchdogRuns = computed(() => watchdogStarted.value && (!env.isDesktop || stageOpen.value));
  watch(
    watchdogRuns,
    (runs) => {
      if (runs) watchdog.resume();
      else {
        watchdog.pause();
        silence.stop();
      }
    },
    { flush: 'sync' },
  );
  watch(
    stageOpen,
    (open) => {
      if (env.isDesktop && !open) stageOnline.value = false;
    },
    { flush: 'sync' },
  );
  function startWatchdog(): void {
    watchdogStarted.value = true;
  }
  function stopWatchdog(): void {
    watchdogStarted.value = false;
  }

  // The page may hear what it sent itself; only what the stage sends is for the console.
  const onStageMessage = receiverOf<ToOperator>({
    [StageCommand.mediaError]: (payload) => {
      const hint = payload?.hint;
      log(`Сцена: ${hint === undefined || hint === null ? 'Не удалось воспроизвести видео.' : String(hint)}`);
      program.lastError = 'Видео не воспроизводится — см. журнал';
    },
    [StageCommand.blockFailed]: (payload) => program.noteStageFailure(payload?.message),
    [StageCommand.stageHeartbeat]: (_payload, raw) => onHeartbeat(raw),
    [StageCommand.syncRequest]: () => {
      answerSyncRequest();
      if (stageReloading) log('Сцена: страница загружена заново, программа и текущий блок отправлены');
      stageReloading = false;
    },
  });

  /**
   * A stage page that asks has just started, at full volume and with the render mode it stored
   * itself: besides the show it is told the mixer's program volume and the console's render mode.
   */
  function answerSyncRequest(): void {
    program.sendSync();
    const { steps } = useConsoleStepsStore();
    steps.sendStageVolume();
    settings.sendRenderMode();
  }

  let stopBridge: (() => void) | undefined;
  function listenStageBridge(): void {
    stopBridge?.();
    stopBridge = env.bridge.onCommand(onStageMessage);
  }
  function stopListeningBridge(): void {
    stopBridge?.();
    stopBridge = undefined;
  }

  function markClosed(): void {
    stageOpen.value = false;
    stageOnline.value = false;
    lastHeartbeatAt.value = 0;
  }

  let stopClosed: (() => void) | undefined;
  let stopPageEnds: (() => void) | undefined;
  function listenStageClosed(): void {
    if (!env.isDesktop || stopClosed) return;
    try {
      stopPageEnds = env.listenHost(PAGE_ENDED_EVENT, onPageEnded);
      stopClosed = env.listenHost('stage-closed', () => {
        withdrawReloadOffer();
        stageReloading = false;
        markClosed();
        log('Сцена закрыта (вручную)');
        const browserStage = useBrowserStageStore();
        if (!browserStage.browserOnStage) return;
        browserStage.dropForClosedStage();
        log('Браузер: вывод на сцену отключён (сцена закрыта)');
      });
    } catch {
      // Without the event the watchdog still notices the closed window.
    }
  }
  function stopListeningClosed(): void {
    stopClosed?.();
    stopClosed = undefined;
    stopPageEnds?.();
    stopPageEnds = undefined;
  }

  async function askStageOpen(): Promise<void> {
    if (!env.isDesktop) return;
    try {
      stageOpen.value = (await env.host.isStageOpen()) === true;
    } catch {
      stageOpen.value = false;
    }
  }

  async function openStage(): Promise<void> {
    if (!env.isDesktop) {
      log(`Сцена: откройте страницу сцены отдельно — ${env.stagePageAddress}`);
      return;
    }
    try {
      await env.host.openStageWindow();
      stageOpen.value = true;
      log('Сцена открыта');
    } catch (error) {
      program.lastError = messageOf(error);
      log(`Ошибка сцены: ${program.lastError}`);
    }
  }

  async function reconnectStage(): Promise<void> {
    program.preflightResult = null;
    stageOnline.value = false;
    lastHeartbeatAt.value = 0;
    if (!env.isDesktop) {
      env.bridge.sendCommand(StageCommand.syncRequest);
      log('Сцена: запрошено актуальное состояние');
      return;
    }
    try {
      await env.host.openStageWindow();
    } catch (error) {
      program.lastError = messageOf(error);
      log(`Сцена: не удалось открыть окно — ${program.lastError}`);
      return;
    }
    stageOpen.value = true;
    program.sendSync();
    program.sendStepChanged();
    log('Сцена: переподключение…');
  }

  onScopeDispose(() => {
    withdrawReloadOffer();
    silence.stop();
    stopWatchdog();
    stopListeningBridge();
    stopListeningClosed();
  });

  return {
    stageOpen,
    stageOnline,
    lastHeartbeatAt,
    stageConnectedAt,
    stageRenderStats,
    lowFpsBeats,
    stageSlow,
    stageStatus,
    onHeartbeat,
    watchdogTick,
    startWatchdog,
    stopWatchdog,
    listenStageBridge,
    stopListeningBridge,
    listenStageClosed,
    stopListeningClosed,
    askStageOpen,
    openStage,
    reconnectStage,
  };
});
