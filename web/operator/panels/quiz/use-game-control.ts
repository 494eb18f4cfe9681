import { computed, ref, watch, type Ref } from 'vue';
import { GAME_COMMAND_PREFIX } from '../../../core/bridge/commands';
import { gameEditorInfo } from '../../games/game-editor';
import { fetchGameManifest as pageManifest } from '../../games/game-manifest';
import { TEAM_QUIZ_GAME_ID } from '../../game-ids';
import { useEnvStore } from '../../stores/env';
import { useLogStore } from '../../stores/log';
import { useProgramStore } from '../../stores/program';

/** One game command over the stage bridge; nothing answers, the log keeps the line. */
export function sendGameCommand(name: string, payload?: unknown): void {
  useEnvStore().get().bridge.sendCommand(`${GAME_COMMAND_PREFIX}${name}`, payload);
  useLogStore().log(`Игровая команда: ${name}`);
}

/** What the panel shows of the program's current block. */
export function useCurrentGame() {
  const program = useProgramStore();
  const step = computed(() => (program.currentStep?.type === 'game' ? program.currentStep : null));
  return {
    stepIsGame: computed(() => step.value !== null),
    title: computed(() => program.currentStepLabel),
    gameId: computed(() => step.value?.gameId ?? ''),
    hasControls: computed(() => step.value?.gameId === TEAM_QUIZ_GAME_ID),
  };
}

/**
 * Whether the game's editor button shows: hidden at every change of game, shown once the
 * manifest names a valid editor and the game is still the same.
 */
export function useEditorButton(
  gameId: Ref<string>,
  fetchManifest: (gameId: string) => Promise<unknown> = pageManifest,
) {
  const hasEditor = ref(false);
  watch(
    gameId,
    async (id) => {
      hasEditor.value = false;
      if (!id) return;
      const manifest = await fetchManifest(id);
      if (gameId.value === id) hasEditor.value = gameEditorInfo(manifest).hasEditor;
    },
    { immediate: true },
  );
  return hasEditor;
}
