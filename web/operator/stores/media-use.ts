import { defineStore } from 'pinia';
import { computed, ref } from 'vue';
import { newBlockId } from '../../core/show/ids';
import { blockFromMediaItem } from '../../core/show/defaults';
import { ShowRuntime } from '../../core/show/runtime';
import type { Block } from '../../core/show/model';
import {
  isUsedMediaKind,
  mediaKindLabel,
  mediaNewBlockHint,
  mediaTargets,
  type UsedMedia,
} from '../panels/media-use/media-targets';
import { useBuilderStore } from './builder';
import { useEnvStore } from './env';
import { useLogStore } from './log';
import { useMediaToastStore } from './media-toast';
import { useProgramStore } from './program';

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

/** Puts a medium of the library into the program: as a new block, or into a block that fits. */
export const useMediaInProgramStore = defineStore('media-use', () => {
  const env = useEnvStore().get();
  const { log } = useLogStore();
  const program = useProgramStore();
  const builder = useBuilderStore();
  const toast = useMediaToastStore();

  const useMediaItem = ref<UsedMedia | null>(null);
  const useMediaMode = ref<'new' | 'existing'>('new');
  const useMediaTarget = ref(-1);
  const useMediaBusy = ref(false);

  const useMediaKindLabel = computed(() => (useMediaItem.value ? mediaKindLabel[useMediaItem.value.kind] : ''));
  const useMediaNewBlockHint = computed(() => (useMediaItem.value ? mediaNewBlockHint[useMediaItem.value.kind] : ''));
  const useMediaTargets = computed(() =>
    useMediaItem.value ? mediaTargets(program.show?.blocks ?? [], useMediaItem.value.kind) : [],
  );

  function openUseMedia(item: { id: string; title: string; kind: string }): void {
    if (!isUsedMediaKind(item.kind)) return;
    useMediaItem.value = { id: item.id, title: item.title, kind: item.kind };
    const targets = useMediaTargets.value;
    const selected = targets.find((target) => target.index === builder.builderSelectedIndex);
    useMediaMode.value = builder.builderOpen && selected ? 'existing' : 'new';
    useMediaTarget.value = selected?.index ?? targets[0]?.index ?? -1;
  }

  function closeUseMedia(): void {
    if (!useMediaBusy.value) useMediaItem.value = null;
  }

  async function applyUseMedia(): Promise<void> {
    const item = useMediaItem.value;
    if (!item || useMediaBusy.value) return;
    if (!program.show) {
      toast.show('Сначала создайте программу');
      return;
    }
    useMediaBusy.value = true;
    try {
      let changed = -1;
      let message = '';
      if (useMediaMode.value === 'new') {
        const block = blockFromMediaItem(item, newBlockId(env.now()));
        message = `В программу добавлен блок «${ShowRuntime.blockLabel(block) ?? ''}»`;
        await program.changeProgram((copy) => {
          changed = copy.blocks.push(block) - 1;
        });
      } else {
        const target = useMediaTargets.value.find((candidate) => candidate.index === useMediaTarget.value);
        if (!target || !program.show.blocks[target.index]) return;
        changed = target.index;
        message = `Файл «${item.title}» подставлен в блок ${target.index + 1}`;
        await program.changeProgram((copy) => {
          const block = copy.blocks[target.index];
          if (block) copy.blocks[target.index] = { ...block, [target.field]: item.id } as Block;
        });
      }
      log(message);
      if (builder.builderOpen) builder.selectBuilderBlock(changed);
      useMediaItem.value = null;
      toast.show(message);
    } catch (error) {
      log(`Не удалось добавить файл в программу: ${messageOf(error)}`);
      toast.show('Не удалось добавить файл в программу');
    } finally {
      useMediaBusy.value = false;
    }
  }

  return {
    useMediaItem,
    useMediaMode,
    useMediaTarget,
    useMediaBusy,
    useMediaKindLabel,
    useMediaNewBlockHint,
    useMediaTargets,
    openUseMedia,
    closeUseMedia,
    applyUseMedia,
  };
});
