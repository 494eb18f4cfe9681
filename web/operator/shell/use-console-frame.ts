import { computed, provide, watchEffect } from 'vue';
import { LOG_KEY } from '../../core/console-keys';
import { panelLabel } from '../panels/panel-ids';
import { panelLayouts } from '../panels/registry';
import { useEmergencyStore } from '../stores/emergency';
import { useEnvStore } from '../stores/env';
import { useLayoutStore } from '../stores/layout';
import { useLogStore } from '../stores/log';
import { useProgramStore } from '../stores/program';
import { useStageLinkStore } from '../stores/stage-link';
import { useStoreAccountStore } from '../stores/store-account';
import { useGameEditorStore } from '../stores/game-editor';
import { useUpdaterStore } from '../stores/updater';
import { LOW_FPS } from '../stores/heartbeat';
import { useConsole } from './use-console';
import { APP_VERSION } from '../../core/version';
import { useAppearance } from '../panels/settings/use-appearance';
import { useCurrentGame } from '../panels/quiz/use-game-control';
import { usePanelDrag } from './use-panel-drag';
import { storeToRefs } from 'pinia';
import { useConsoleStepsStore } from '../console-steps';

/** The frame's wiring: the stores it shows, the panel it lays out, what it hands to the panels. */
export function useConsoleFrame() {
  const env = useEnvStore().get();
  const layout = useLayoutStore();
  const logStore = useLogStore();
  const program = useProgramStore();
  const link = useStageLinkStore();
  const emergency = useEmergencyStore();
  const account = useStoreAccountStore();
  const updater = useUpdaterStore();
  const { ready } = useConsole();

  // The browser's native view sits above the page, so it steps aside while the update dialog shows.
  watchEffect(() => (layout.updateDialogShown = updater.dialogShown));

  provide(LOG_KEY, logStore.log);

  const panel = computed(() => (layout.activePanel === 'show' ? null : panelLayouts[layout.activePanel]));
  const sidebar = computed(() => (layout.activePanel === 'show' ? 'narrow' : panel.value?.sidebar));
  const stageFps = computed(() => link.stageRenderStats?.fps ?? null);

  return {
    env,
    layout,
    logStore,
    program,
    link,
    emergency,
    account,
    updater,
    ready,
    panel,
    sidebar,
    panelTitle: computed(() => panelLabel[layout.activePanel]),
    stageFps,
    lowFps: LOW_FPS,
    serverEnabled: env.onlineServiceBase !== '',
    offerEconomy: () =>
      void useConsoleStepsStore()
        .steps.offerEconomyMode()
        .catch(() => {}),
    logDiagnostics: () =>
      void useConsoleStepsStore()
        .steps.logDiagnostics()
        .catch(() => {}),
    appearance: useAppearance(),
    quiz: useCurrentGame(),
    gameEditor: useGameEditorStore(),
    dragGameControl: usePanelDrag({ position: storeToRefs(layout).gameControlPos }).dragStart,
    appVersion: APP_VERSION,
    signOut: async () => {
      await account.doLogout();
      account.closeUserMenu();
    },
  };
}
