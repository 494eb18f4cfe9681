import type { ChatBlock } from '../../../core/show/model';
import type { OpenOnStage } from '../../../chat/moderation/use-chat-panel';
import { useEnvStore } from '../../stores/env';
import { useLogStore } from '../../stores/log';
import { useProgramStore } from '../../stores/program';
import { useStageLinkStore } from '../../stores/stage-link';

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

/**
 * The console's answer to the chat panel's "На экран": the chat's block in the program (added once,
 * its public code kept current), the stage window open in the desktop host, and the stage on it.
 */
export function useOpenChatOnStage() {
  const env = useEnvStore().get();
  const program = useProgramStore();
  const link = useStageLinkStore();
  const { log } = useLogStore();

  const indexOf = (chatSessionId: number) =>
    program.show?.blocks.findIndex((b) => b.type === 'chat' && b.chatSessionId === chatSessionId) ?? -1;

  async function placeBlock({ chatSessionId, publicCode }: OpenOnStage): Promise<number> {
    const index = indexOf(chatSessionId);
    if (index < 0) {
      const block: ChatBlock = {
        type: 'chat',
        id: `blk-${env.now()}`,
        title: `Чат #${chatSessionId}`,
        chatSessionId,
        publicCode,
      };
      await program.changeProgram((copy) => void copy.blocks.push(block));
      log('Блок «Чат» добавлен в программу');
      return indexOf(chatSessionId);
    }
    if ((program.show!.blocks[index] as ChatBlock).publicCode !== publicCode) {
      await program.changeProgram(
        (copy) => void (copy.blocks[index] = { ...(copy.blocks[index] as ChatBlock), publicCode }),
      );
    }
    return index;
  }

  return async function openChatOnStage(event: OpenOnStage): Promise<void> {
    if (!program.show) {
      log('Сначала создайте/откройте программу');
      return;
    }
    let index: number;
    try {
      index = await placeBlock(event);
    } catch (error) {
      log(`Ошибка: ${messageOf(error)}`);
      return;
    }
    if (env.isDesktop && !link.stageOpen) {
      try {
        await env.host.openStageWindow();
      } catch {
        // The jump below still reaches a stage page that is already listening.
      }
      link.stageOpen = true;
    }
    await program.goToStep(index);
    program.syncShowToStage();
  };
}
