import { defineStore } from 'pinia';
import { computed, ref, shallowRef } from 'vue';
import type { GameBlock, Show } from '../../core/show/model';
import type { EditorConfig } from '../panels/game-editor/editor-config';
import { useLogStore } from './log';
import { useProgramStore } from './program';

export type EditorMode = 'draft' | 'live';

/** The program block a live edit was opened for: by its id when it has one, else by its place. */
interface EditTarget {
  id: string;
  index: number;
  gameId: string;
}

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

function targetIndex(show: Show, target: EditTarget): number {
  const index = target.id ? show.blocks.findIndex((block) => block.id === target.id) : target.index;
  const block = show.blocks[index];
  return block?.type === 'game' && block.gameId === target.gameId ? index : -1;
}

/** The game editor dialog's owner: which block it edits, and where a saved configuration goes. */
export const useGameEditorStore = defineStore('game-editor', () => {
  const program = useProgramStore();
  const { log } = useLogStore();
  const editorOpen = ref(false);
  const editorBlock = shallowRef<GameBlock | null>(null);
  const editorMode = ref<EditorMode>('live');
  let target: EditTarget | null = null;
  let applyDraft: ((config: EditorConfig) => void) | null = null;

  const gameId = computed(() => editorBlock.value?.gameId ?? '');
  const gameTitle = computed(() => {
    const installed = program.installedGames.find((game) => game.gameId === gameId.value);
    return installed?.title || editorBlock.value?.title || 'Игра';
  });
  const config = computed(() => editorBlock.value?.config ?? null);

  /** The builder's draft block: the builder applies the configuration with its other draft changes. */
  function openDraftGameEditor(draft: GameBlock, apply: (config: EditorConfig) => void): void {
    editorMode.value = 'draft';
    editorBlock.value = structuredClone(draft);
    applyDraft = apply;
    target = null;
    editorOpen.value = true;
  }

  function openLiveGameEditor(): void {
    const block = program.currentStep;
    if (block?.type !== 'game') return;
    editorMode.value = 'live';
    editorBlock.value = structuredClone(block);
    target = { id: block.id, index: program.currentIndex, gameId: block.gameId };
    applyDraft = null;
    editorOpen.value = true;
  }

  function closeEditor(): void {
    editorOpen.value = false;
  }

  async function saveGameConfig(newConfig: EditorConfig): Promise<void> {
    closeEditor();
    if (editorMode.value === 'draft') {
      applyDraft?.(newConfig);
      log('Настройка игры обновлена — не забудьте применить изменения блока');
      return;
    }
    // The block the dialog was opened for, wherever it stands now; never whatever block is current.
    if (!target || !program.show) return;
    const index = targetIndex(program.show, target);
    if (index < 0) {
      program.lastError = 'Блок игры, для которого открывали настройку, больше не в программе';
      log(`Не удалось сохранить настройку игры: ${program.lastError}`);
      return;
    }
    try {
      await program.changeProgram((copy) => {
        copy.blocks[index] = { ...(copy.blocks[index] as GameBlock), config: newConfig };
      });
      log('Настройка игры сохранена в программу');
    } catch (error) {
      program.lastError = messageOf(error);
      log(`Не удалось сохранить настройку игры: ${program.lastError}`);
    }
  }

  return {
    editorOpen,
    editorBlock,
    editorMode,
    gameId,
    gameTitle,
    config,
    openDraftGameEditor,
    openLiveGameEditor,
    closeEditor,
    saveGameConfig,
  };
});
