import { computed, onBeforeUnmount, onMounted, ref, useTemplateRef, watch } from 'vue';
import type { Block } from '../../../core/show/model';
import { ShowRuntime } from '../../../core/show/runtime';
import { useEmergencyStore } from '../../stores/emergency';
import { useLayoutStore } from '../../stores/layout';
import { useLogStore } from '../../stores/log';
import { usePreviewMediaStore } from '../../stores/preview-media';
import { useProgramStore } from '../../stores/program';
import { useStagePositionStore } from '../../stores/stage-position';
import { registerPreviewStopper } from './preview-stoppers';
import { previewLayersOf, previewLoopsOf, previewTagOf, stepViewOf } from './preview-view';
import { splashBackgroundStyle } from './splash-background';
import { useConsoleStepsStore } from '../../console-steps';

function rewind(element: HTMLMediaElement | null): void {
  if (!element) return;
  try {
    element.pause();
    element.currentTime = 0;
  } catch {
    // An element without a source has nothing to rewind.
  }
}

/** The stage preview: the block it shows, the layers over it and its four players. */
export function useStagePreview() {
  const { steps } = useConsoleStepsStore();
  const program = useProgramStore();
  const media = usePreviewMediaStore();
  const emergency = useEmergencyStore();
  const layout = useLayoutStore();
  const logStore = useLogStore();
  const position = useStagePositionStore();

  const players = (['video', 'audio', 'avAudio', 'avVideo'] as const).map((name) =>
    useTemplateRef<HTMLMediaElement>(name),
  );
  const stopPlayers = () => players.forEach((player) => rewind(player.value));

  const step = computed(() => media.previewStepData);
  const view = computed(() => stepViewOf(step.value));
  const layers = computed(() => previewLayersOf({ phase: program.phase, overlay: program.overlay }));
  const muted = computed(() => media.previewMuted);
  const notCurrent = computed(() => program.previewIndex >= 0 && program.previewIndex !== program.currentIndex);
  const tag = computed(() =>
    previewTagOf({
      previewIndex: program.previewIndex,
      currentIndex: program.currentIndex,
      hasStep: !!step.value,
      muted: muted.value,
    }),
  );
  const loops = computed(() => previewLoopsOf(step.value));
  const label = computed(() => (step.value ? (ShowRuntime.blockLabel(step.value) ?? '') : ''));
  const splashStyle = computed(() =>
    step.value ? splashBackgroundStyle(step.value, media.mediaPathById, media.pictureUrl) : {},
  );
  /** Why the splash's picture is not drawn, said in its place: the stage does not show it either. */
  const pictureRefusal = computed(() => {
    const block = step.value;
    const path = block?.type === 'splash' && block.imageId ? media.mediaPathById[block.imageId] : undefined;
    return path ? media.pictureRefusal(path) : null;
  });
  const field = <K extends string>(key: K) =>
    computed(() => (step.value as (Block & Partial<Record<K, unknown>>) | null)?.[key]);
  const emergencyTitle = computed(() => emergency.emergencyCfg.title.trim());
  const emergencySubtitle = computed(() => emergency.emergencyCfg.subtitle.trim());

  /** Why the previewed video does not play, said under it. */
  const videoProblem = ref<string | null>(null);
  function videoFailed(event: Event): void {
    const shown = step.value;
    void import('../../../core/media/video-support')
      .then(({ diagnoseVideoFailure }) => diagnoseVideoFailure(event.target as HTMLVideoElement))
      .then(({ hint }) => {
        if (step.value === shown) videoProblem.value = hint;
      });
  }

  watch(step, () => {
    videoProblem.value = null;
    stopPlayers();
  });
  let unregister: (() => void) | undefined;
  onMounted(() => (unregister = registerPreviewStopper(stopPlayers)));
  onBeforeUnmount(() => unregister?.());

  return {
    program,
    emergency,
    step,
    view,
    layers,
    muted,
    notCurrent,
    tag,
    loops,
    label,
    splashStyle,
    pictureRefusal,
    videoProblem,
    videoFailed,
    gameId: field('gameId'),
    chatSessionId: field('chatSessionId'),
    emergencyTitle,
    emergencySubtitle,
    currentStepIsGame: computed(() => program.currentStep?.type === 'game'),
    /** The ways back wait while the console learns what the stage shows. */
    positionHeld: computed(() => position.held),
    musicPlaying: computed(() => steps.musicPlaying()),
    address: (id: unknown) => media.addressOfId(typeof id === 'string' ? id : ''),
    openGame: () => (layout.gameControlOpen = true),
    openLog: () => (logStore.open = true),
    openSettings: () => (emergency.emergencySettingsOpen = true),
  };
}
