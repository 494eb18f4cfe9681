import { defineStore } from 'pinia';
import { injectAskConfirm } from '../../core/console-keys';
import { computed, ref, watch } from 'vue';
import { fetchGameManifest } from '../games/game-manifest';
import { gameEditorInfo, type GameEditorInfo } from '../games/game-editor';
import { newBlockId } from '../../core/show/ids';
import type { Block, BlockType } from '../../core/show/model';
import { ShowRuntime } from '../../core/show/runtime';
import { randomVisualizerParams } from '../../core/visualizer/look';
import { mulberry32 } from '../../core/visualizer/seeded-random';
import { builderBlock } from '../../core/show/defaults';
import { paletteEntry } from '../panels/builder/block-palette';
import {
  changeDraftType as rebuildDraft,
  draftTitleOf,
  isBlockType,
  blockText,
  isDraftDirty,
  visualizerDraftColors as draftColors,
  visualizerPresetHint as presetHint,
  withDraftTitle,
} from '../panels/builder/draft-blocks';
import { indexAfterMove } from '../../core/show/step-index';
import { selectionAfterRemoval } from '../panels/builder/selection';
import { useEnvStore } from './env';
import { useLogStore } from './log';
import { useProgramStore } from './program';
import { useStageLinkStore } from './stage-link';

export const TIPS_KEY = 'tarvelo.builderTips';

const copyOf = <T>(value: T): T => JSON.parse(JSON.stringify(value)) as T;
const labelOf = (block: Block) => ShowRuntime.blockLabel(block) ?? '';
const twoDecimals = (value: number) => Math.round(value * 100) / 100;

function tipsInitiallyOpen(storage: Pick<Storage, 'getItem'> | undefined): boolean {
  try {
    return storage?.getItem(TIPS_KEY) !== 'off';
  } catch {
    return true;
  }
}

/**
 * The program builder: a draft, a copy of one block or a new one, edited apart from the program
 * and written back whole. The selection follows its block through moves and removals.
 */
export const useBuilderStore = defineStore('builder', () => {
  const askConfirm = injectAskConfirm();
  const env = useEnvStore().get();
  const { log } = useLogStore();
  const program = useProgramStore();
  const link = useStageLinkStore();

  const builderOpen = ref(false);
  const builderSelectedIndex = ref(-1);
  const selectedBlockDraft = ref<Block | null>(null);
  const builderTipsOpen = ref(tipsInitiallyOpen(env.storage));
  const editorInfo = ref<GameEditorInfo | null>(null);

  const sources = () => ({ media: program.mediaItems, games: program.installedGames });

  const builderTip = computed(() =>
    selectedBlockDraft.value ? (paletteEntry(selectedBlockDraft.value.type)?.tip ?? '') : '',
  );
  const savedText = computed(() => blockText(program.show?.blocks, builderSelectedIndex.value));
  const builderDirty = computed(() =>
    isDraftDirty(selectedBlockDraft.value, builderSelectedIndex.value, savedText.value),
  );
  const visualizerPresetHint = computed(() => presetHint(selectedBlockDraft.value));
  const visualizerDraftColors = computed(() => draftColors(selectedBlockDraft.value));
  const draftTitle = computed({
    get: () => draftTitleOf(selectedBlockDraft.value),
    set: (title: string) => {
      if (selectedBlockDraft.value) selectedBlockDraft.value = withDraftTitle(selectedBlockDraft.value, title);
    },
  });

  // The editor button follows the draft's game; an answer for a game no longer chosen is dropped.
  const draftGameId = computed(() =>
    selectedBlockDraft.value?.type === 'game' ? selectedBlockDraft.value.gameId : '',
  );
  watch(
    draftGameId,
    (gameId) => {
      editorInfo.value = null;
      if (!gameId) return;
      void fetchGameManifest(gameId).then((manifest) => {
        if (draftGameId.value === gameId) editorInfo.value = gameEditorInfo(manifest);
      });
    },
    { immediate: true },
  );

  // Another game chosen for the same block: a version pinned for the old game would only make the
  // start check refuse the new one.
  watch(
    () => [selectedBlockDraft.value?.id, draftGameId.value] as const,
    ([id, gameId], [oldId, oldGameId]) => {
      const draft = selectedBlockDraft.value;
      if (draft?.type === 'game' && id === oldId && gameId !== oldGameId) delete draft.packageVersion;
    },
  );

  function openBuilder(): void {
    builderOpen.value = true;
    selectedBlockDraft.value = null;
    builderSelectedIndex.value = -1;
    log('Конструктор открыт');
  }

  function closeBuilder(): void {
    builderOpen.value = false;
  }

  async function requestCloseBuilder(): Promise<void> {
    if (builderDirty.value) {
      const yes = await askConfirm('Есть несохранённые изменения. Закрыть конструктор без сохранения?', {
        okLabel: 'Закрыть без сохранения',
        danger: true,
      });
      if (!yes) return;
    }
    closeBuilder();
  }

  /** Closes only once the draft is safely in the program; a failed save leaves the builder open. */
  async function finishBuilder(): Promise<void> {
    if (selectedBlockDraft.value && builderSelectedIndex.value < 0) {
      const yes = await askConfirm('Блок ещё не добавлен в программу. Закрыть без добавления?', {
        okLabel: 'Закрыть без добавления',
        danger: true,
      });
      if (!yes) return;
    } else if (builderDirty.value) {
      await applyBuilderChanges();
    }
    closeBuilder();
  }

  function selectBuilderBlock(index: number): void {
    builderSelectedIndex.value = index;
    const block = program.show?.blocks[index];
    selectedBlockDraft.value = block ? copyOf(block) : null;
  }

  async function selectBuilderBlockSafe(index: number): Promise<void> {
    if (index === builderSelectedIndex.value && selectedBlockDraft.value) return;
    if (builderDirty.value) {
      const yes = await askConfirm('Несохранённые изменения будут потеряны. Перейти к другому блоку?', {
        okLabel: 'Перейти',
      });
      if (!yes) return;
    }
    selectBuilderBlock(index);
  }

  function startAddBlock(): void {
    selectedBlockDraft.value = null;
    builderSelectedIndex.value = -1;
  }

  function chooseNewBlockType(type: BlockType): void {
    if (!isBlockType(type)) return;
    builderSelectedIndex.value = -1;
    selectedBlockDraft.value = builderBlock(type, newBlockId(env.now()), sources());
  }

  function changeDraftType(type: unknown): void {
    if (selectedBlockDraft.value) selectedBlockDraft.value = rebuildDraft(selectedBlockDraft.value, type, sources());
  }

  function cancelDraftEdits(): void {
    if (builderSelectedIndex.value >= 0) selectBuilderBlock(builderSelectedIndex.value);
    else selectedBlockDraft.value = null;
  }

  /** Adds a new draft or saves an existing one; the answer is the block's index, -1 when nothing was written. */
  let applying = false;
  async function applyBuilderChanges(): Promise<number> {
    // A second press while the first is written would add the same new block, id and all, twice.
    if (applying) return -1;
    applying = true;
    try {
      return await writeDraft();
    } finally {
      applying = false;
    }
  }

  async function writeDraft(): Promise<number> {
    const draft = selectedBlockDraft.value;
    if (!program.show || !draft) return -1;
    const index = builderSelectedIndex.value;
    if (index < 0) {
      let added = -1;
      await program.changeProgram((copy) => {
        added = copy.blocks.push(copyOf(draft)) - 1;
      });
      log(`Блок добавлен: ${labelOf(draft)}`);
      selectBuilderBlock(added);
      return added;
    }
    await program.changeProgram((copy) => {
      if (index < copy.blocks.length) copy.blocks[index] = copyOf(draft);
    });
    log(`Блок обновлён: ${labelOf(draft)}`);
    return index;
  }

  async function showDraftOnStage(): Promise<void> {
    if (!selectedBlockDraft.value) return;
    const index = await applyBuilderChanges();
    if (env.isDesktop && !link.stageOpen) {
      try {
        await env.host.openStageWindow();
        link.stageOpen = true;
      } catch {
        // The block still goes to the stage's runtime; the operator can open the window later.
      }
    }
    if (index < 0) return;
    await program.goToStep(index);
    log('Блок показан на сцене');
  }

  /** The game editor's answer for a draft: taken only while that block is still the one being edited. */
  function applyDraftGameConfig(blockId: string, config: Record<string, unknown>): void {
    const draft = selectedBlockDraft.value;
    if (draft?.type === 'game' && draft.id === blockId) selectedBlockDraft.value = { ...draft, config };
  }

  function setVisualizerColor(index: number, value: string): void {
    const draft = selectedBlockDraft.value;
    if (draft?.type !== 'visualizer' || index < 0 || index > 2) return;
    const colors = [...visualizerDraftColors.value];
    colors[index] = value;
    selectedBlockDraft.value = { ...draft, colors, palette: 'custom' };
  }

  function shuffleVisualizerDraft(): void {
    const draft = selectedBlockDraft.value;
    if (draft?.type !== 'visualizer') return;
    const seed = ((env.now() & 0xffffffff) ^ Math.floor(Math.random() * 1e9)) >>> 0;
    const look = randomVisualizerParams(mulberry32(seed));
    selectedBlockDraft.value = {
      ...draft,
      ...look,
      sensitivity: twoDecimals(look.sensitivity),
      smoothing: twoDecimals(look.smoothing),
      glow: twoDecimals(look.glow),
    };
  }

  function dismissBuilderTips(): void {
    builderTipsOpen.value = false;
    try {
      env.storage?.setItem(TIPS_KEY, 'off');
    } catch {
      // The banner stays hidden for this page's life.
    }
  }

  async function moveStep(from: number, to: number): Promise<void> {
    if (await program.moveStep(from, to))
      builderSelectedIndex.value = indexAfterMove(builderSelectedIndex.value, from, to);
  }

  async function removeStep(index: number): Promise<void> {
    if (!(await program.removeStep(index))) return;
    const before = builderSelectedIndex.value;
    builderSelectedIndex.value = selectionAfterRemoval(before, index);
    if (before === index) selectedBlockDraft.value = null;
  }

  /** Another program came in: no draft may be written into it. */
  function forgetSelection(): void {
    builderSelectedIndex.value = -1;
    selectedBlockDraft.value = null;
  }

  return {
    builderOpen,
    builderSelectedIndex,
    selectedBlockDraft,
    builderTipsOpen,
    builderTip,
    builderDirty,
    visualizerPresetHint,
    visualizerDraftColors,
    draftTitle,
    gameEditorInfo: editorInfo,
    openBuilder,
    applyDraftGameConfig,
    closeBuilder,
    requestCloseBuilder,
    finishBuilder,
    cancelDraftEdits,
    startAddBlock,
    selectBuilderBlockSafe,
    selectBuilderBlock,
    chooseNewBlockType,
    changeDraftType,
    applyBuilderChanges,
    showDraftOnStage,
    setVisualizerColor,
    shuffleVisualizerDraft,
    dismissBuilderTips,
    moveStep,
    removeStep,
    forgetSelection,
  };
});
