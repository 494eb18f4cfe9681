import { computed, provide } from 'vue';
import { ASK_CONFIRM_KEY, LOG_KEY } from '../../core/console-keys';
import { panelLabel, panelLayouts } from '../panels/registry';
import { useEmergencyStore } from '../stores/emergency';
import { useEnvStore } from '../stores/env';
import { useLayoutStore } from '../stores/layout';
import { useLogStore } from '../stores/log';
import { useProgramStore } from '../stores/program';
import { useStageLinkStore } from '../stores/stage-link';
import { useUpdaterStore } from '../stores/updater';
import { LOW_FPS } from '../stores/heartbeat';
import { askConfirm } from './ask-confirm';
import { useConsole } from './use-console';

/** The frame's wiring: the stores it shows, the panel it lays out, what it hands to the panels. */
export function useConsoleFrame() {
  const env = useEnvStore().get();
  const layout = useLayoutStore();
  const logStore = useLogStore();
  const program = useProgramStore();
  const link = useStageLinkStore();
  const emergency = useEmergencyStore();
  const updater = useUpdaterStore();
  const { ready } = useConsole();

  provide(ASK_CONFIRM_KEY, askConfirm);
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
    updater,
    ready,
    panel,
    sidebar,
    panelTitle: computed(() => panelLabel[layout.activePanel]),
    stageFps,
    lowFps: LOW_FPS,
    serverEnabled: env.onlineServiceBase !== '',
    offerEconomy: () => void env.seams.offerEconomyMode().catch(() => {}),
    logDiagnostics: () => void env.seams.logDiagnostics().catch(() => {}),
  };
}
