import { describe, expect, test } from 'vitest';
import type { ChatBlock, Show } from '../../../core/show/model';
import { PROGRAM_KEY } from '../../stores/program-storage';
import { useLogStore } from '../../stores/log';
import { useProgramStore } from '../../stores/program';
import { useStageLinkStore } from '../../stores/stage-link';
import { fakeConsole } from '../../testing/fake-console';
import { useOpenChatOnStage } from './open-chat-on-stage';

const splash = (id: string) => ({ type: 'splash' as const, id, title: `Заставка ${id}`, color: '#000' });
const chatBlock = (chatSessionId: number, publicCode: string): ChatBlock => ({
  type: 'chat',
  id: `chat-${chatSessionId}`,
  title: 'Чат',
  chatSessionId,
  publicCode,
});

async function consoleWith(program: Show | null, options: { isDesktop?: boolean } = {}) {
  const fake = fakeConsole({ ...options, storage: program ? { [PROGRAM_KEY]: JSON.stringify(program) } : {} });
  const store = useProgramStore();
  if (program) await store.refreshOperatorData();
  else store.show = null;
  fake.bridge.sent.length = 0;
  const logged = () => useLogStore().lines.map((line) => line.body);
  return { ...fake, store, logged, open: useOpenChatOnStage() };
}

describe('putting a chat on the stage', () => {
  test('without a program it says to make one first', async () => {
    const { open, logged, bridge } = await consoleWith(null);
    await open({ chatSessionId: 4, publicCode: 'ab' });
    expect(logged()).toContain('Сначала создайте/откройте программу');
    expect(bridge.sent).toEqual([]);
  });

  test('a chat without a block gets one at the end, stored, and the stage jumps to it', async () => {
    const { open, store, logged, commands, storage } = await consoleWith({
      id: 's',
      title: 'Вечер',
      version: 1,
      blocks: [splash('a')],
    });
    await open({ chatSessionId: 4, publicCode: 'ab' });
    const added = store.show!.blocks[1] as ChatBlock;
    expect(added).toMatchObject({ type: 'chat', title: 'Чат #4', chatSessionId: 4, publicCode: 'ab' });
    expect(added.id).toMatch(/^blk-\d+$/);
    expect(logged()).toContain('Блок «Чат» добавлен в программу');
    expect(JSON.parse(storage.items.get(PROGRAM_KEY)!).blocks).toHaveLength(2);
    expect(store.currentIndex).toBe(1);
    expect(commands().slice(-3)).toEqual(['tarvelo:seek', 'tarvelo:stepChanged', 'tarvelo:showLoaded']);
  });

  test('a chat already in the program keeps its one block; a changed code is updated without a log line', async () => {
    const { open, store, logged } = await consoleWith({
      id: 's',
      title: 'Вечер',
      version: 1,
      blocks: [splash('a'), chatBlock(4, 'old'), splash('b')],
    });
    const before = logged().length;
    await open({ chatSessionId: 4, publicCode: 'new' });
    expect(store.show!.blocks.filter((b) => b.type === 'chat')).toEqual([chatBlock(4, 'new')]);
    expect(store.currentIndex).toBe(1);
    expect(
      logged()
        .slice(before)
        .some((line) => line.includes('добавлен')),
    ).toBe(false);
  });

  test('in the desktop host a closed stage window is opened first; a failure to open does not stop the jump', async () => {
    const { open, host, store } = await consoleWith(
      { id: 's', title: 'Вечер', version: 1, blocks: [chatBlock(4, 'ab')] },
      { isDesktop: true },
    );
    host.openFails = 'нет дисплея';
    await open({ chatSessionId: 4, publicCode: 'ab' });
    expect(useStageLinkStore().stageOpen).toBe(true);
    expect(store.currentIndex).toBe(0);
  });
});
