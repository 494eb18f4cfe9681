import { computed } from 'vue';
import { useBuilderStore } from '../../stores/builder';
import { useLogStore } from '../../stores/log';
import { useProgramStore } from '../../stores/program';
import { useProgramFileStore } from '../../stores/program-file';
import { gameSettingsSummary } from './game-summary';
import { FILE_INPUT_ID } from './program-file';
import { useConsoleStepsStore } from '../../console-steps';

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

/** The builder dialog's wiring: what it shows from the stores and what each of its events does. */
export function useProgramBuilder() {
  const builder = useBuilderStore();
  const program = useProgramStore();
  const file = useProgramFileStore();
  const { log } = useLogStore();
  const { steps } = useConsoleStepsStore();

  /** A write that failed leaves everything as it was; the operator reads why in the status bar and log. */
  const guarded =
    <A extends unknown[]>(run: (...args: A) => Promise<unknown> | unknown) =>
    async (...args: A): Promise<void> => {
      try {
        await run(...args);
      } catch (error) {
        program.lastError = messageOf(error);
        log(`Ошибка: ${program.lastError}`);
      }
    };

  const mediaPathById = computed(() => Object.fromEntries(program.mediaItems.map((item) => [item.id, item.path])));
  const gameSummary = computed(() => {
    const draft = builder.selectedBlockDraft;
    return draft?.type === 'game' ? gameSettingsSummary(draft.config) : '';
  });

  const props = computed(() => ({
    blocks: program.show?.blocks ?? [],
    currentIndex: program.currentIndex,
    selectedIndex: builder.builderSelectedIndex,
    draft: builder.selectedBlockDraft,
    tipsOpen: builder.builderTipsOpen,
    dirty: builder.builderDirty,
    tip: builder.builderTip,
    visualizerColors: builder.visualizerDraftColors,
    visualizerPresetHint: builder.visualizerPresetHint,
    preflightResult: program.preflightResult,
    mediaItems: program.mediaItems,
    availableGames: program.installedGames,
    mediaPathById: mediaPathById.value,
    fileInputId: FILE_INPUT_ID,
    gameEditor: builder.gameEditorInfo,
    gameSummary: gameSummary.value,
  }));

  const on = {
    closeRequest: guarded(builder.requestCloseBuilder),
    finish: guarded(builder.finishBuilder),
    select: guarded(builder.selectBuilderBlockSafe),
    startAdd: builder.startAddBlock,
    chooseType: builder.chooseNewBlockType,
    changeType: builder.changeDraftType,
    apply: guarded(builder.applyBuilderChanges),
    cancelDraft: builder.cancelDraftEdits,
    showOnStage: guarded(builder.showDraftOnStage),
    dismissTips: builder.dismissBuilderTips,
    shuffle: builder.shuffleVisualizerDraft,
    setColor: (index: number, event: Event) =>
      builder.setVisualizerColor(index, (event.target as HTMLInputElement).value),
    renameProgram: guarded(file.renameProgram),
    saveProgram: file.saveProgram,
    loadProgram: file.loadProgram,
    programFileChange: guarded(file.onProgramFileChange),
    runPreflight: guarded(program.runPreflight),
    moveStep: guarded(builder.moveStep),
    removeStep: guarded(builder.removeStep),
    editGame: () => {
      if (builder.selectedBlockDraft?.type === 'game') steps.openGameEditorOnDraft(builder.selectedBlockDraft);
    },
  };

  return { builder, program, props, on };
}
