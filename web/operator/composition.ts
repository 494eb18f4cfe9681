import type { App } from 'vue';
import { ASK_CONFIRM_KEY } from '../core/console-keys';
import { onInstalledGamesChanged } from '../core/host/host-api';
import { CONFIRM_SLOT_KEY, createConfirmSlot } from '../core/ui/confirm-slot';
import { useMusicEnvStore } from '../music/store/music-env';
import { usePlayerStore } from '../music/store/player';
import { pageConsoleEnv, type ConsoleEnv } from './console-env';
import { useConsoleStepsStore } from './console-steps';
import { consoleStoreSteps, stageFeatureSteps, updateSteps } from './features';
import { forgetGameManifest } from './games/game-manifest';
import { musicConsoleLink, musicSteps } from './music-link';
import { useEnvStore } from './stores/env';

/**
 * Puts the console together on its app, after the stores are installed and before it mounts: the
 * page's one question for every component and store, the outside world, the music player's link to
 * the console, and each feature's start-up and shut-down steps.
 */
export function composeConsole(app: App, env: ConsoleEnv = pageConsoleEnv()): void {
  // No console may keep the manifest of a game that was installed again or removed.
  onInstalledGamesChanged(forgetGameManifest);
  const confirm = createConfirmSlot();
  app.provide(CONFIRM_SLOT_KEY, confirm);
  app.provide(ASK_CONFIRM_KEY, confirm.askConfirm);
  useEnvStore().set(env);
  useMusicEnvStore().linkConsole(musicConsoleLink());
  const steps = useConsoleStepsStore();
  steps.add(stageFeatureSteps());
  steps.add(updateSteps());
  steps.add(consoleStoreSteps());
  // The player is made before the console's stores, so their set-up already reaches its steps.
  steps.add(musicSteps(usePlayerStore()));
}
