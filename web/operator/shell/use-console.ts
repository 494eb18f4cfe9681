import { useTimeoutFn } from '@vueuse/core';
import { onBeforeUnmount, onMounted, ref } from 'vue';
import { useEnvStore } from '../stores/env';
import { useLogStore } from '../stores/log';
import { consoleRecoveryLine } from '../stores/page-ends';
import { useProgramStore } from '../stores/program';
import { useStageLinkStore } from '../stores/stage-link';
import { useStagePositionStore } from '../stores/stage-position';
import { storageRepairLines } from '../stores/storage-repairs';
import { hotKeys as pageHotKeys } from './hot-keys';
import { useConsoleStepsStore } from '../console-steps';

export const MIXER_APPLY_DELAY_MS = 500;

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

/**
 * The console's start-up and shut-down, in their fixed order. Shut-down takes back everything
 * start-up began, and a start-up overtaken by shut-down starts nothing more.
 */
export function useConsole(options: { hotKeys?: typeof pageHotKeys } = {}) {
  const hotKeys = options.hotKeys ?? pageHotKeys;
  const env = useEnvStore().get();
  const { steps } = useConsoleStepsStore();
  const { log } = useLogStore();
  const program = useProgramStore();
  const link = useStageLinkStore();
  const position = useStagePositionStore();
  const ready = ref(false);
  let unmounted = false;

  const mixerApply = useTimeoutFn(() => steps.applyMixerSettings(), MIXER_APPLY_DELAY_MS, { immediate: false });

  async function start(): Promise<void> {
    const recovery = consoleRecoveryLine(env.recoveredFrom);
    if (recovery) log(recovery);
    link.listenStageBridge();
    program.listenProgramCopy();
    steps.loadTrackLibrary();
    steps.loadEmergencySettings();
    steps.loadMixerSettings();
    mixerApply.start();
    steps.giveUpdaterLog((text) => log(text));
    steps.startUpdateSchedule();
    steps.startVisualizerFeed();
    // The host answers this while the program loads; it never fails.
    const stageAsk = link.askStageOpen();
    try {
      if (env.isDesktop) for (const line of storageRepairLines(await env.host.storageRepairs())) log(line);
      await program.refreshOperatorData();
    } catch (error) {
      program.lastError = messageOf(error);
      log(`Ошибка: ${program.lastError}`);
    }
    if (unmounted) return;
    // The online service has no time-out of its own, so the console never waits for it.
    void steps.refreshStore().catch(() => {});
    await stageAsk;
    if (unmounted) return;
    // A stage already open shows something the console must take before it moves the show.
    if (link.stageOpen && program.show) position.ask();
    else position.forgo();
    link.listenStageClosed();
    link.startWatchdog();
    steps.startStageHealth();
    steps.registerPlayerKeys();
    hotKeys.install();
    program.copyFromRuntime();
    ready.value = true;
    // The moment the console answers the operator, on the page's own clock (the start-up benchmark reads it).
    performance.mark('tarvelo:console-ready');
    log('Оператор готов');
    log(`GPU: ${await steps.gpuRenderer()}`);
  }

  function stop(): void {
    unmounted = true;
    hotKeys.uninstall();
    steps.removePlayerKeys();
    link.stopWatchdog();
    steps.disposeStageHealth();
    link.stopListeningBridge();
    steps.disposeMeters();
    steps.disposeAppearance();
    steps.stopUpdateSchedule();
    steps.stopVisualizerFeed();
    steps.disposeMusicEngine();
    link.stopListeningClosed();
    program.stopListeningProgramCopy();
    position.forgo();
    mixerApply.stop();
  }

  onMounted(() => void start());
  onBeforeUnmount(stop);

  return { ready };
}
