// @vitest-environment happy-dom
import { mount } from '@vue/test-utils';
import { expect, test } from 'vitest';
import type { Block } from '../../../core/show/model';
import BuilderBlockList from './BuilderBlockList.vue';

const blocks: Block[] = [
  { type: 'music', id: 'm', title: 'Трек', mediaId: 'aud-bg' },
  { type: 'video', id: 'v', title: 'Видео', mediaId: 'vid-intro' },
  { type: 'pause', id: 'p', label: 'Пауза' },
];

type Props = { blocks: readonly Block[]; currentIndex: number; selectedIndex: number; draft: Block | null };

// Rows are kept from one render to the next; after each change they must read as a list drawn anew.
test('after every change of program, live block or selection the rows read as a list drawn anew', async () => {
  const changes: Props[] = [
    { blocks, currentIndex: 0, selectedIndex: 1, draft: blocks[1]! },
    { blocks, currentIndex: 1, selectedIndex: 1, draft: null },
    {
      blocks: [...blocks, { type: 'pause', id: 'q', label: 'Ещё' }],
      currentIndex: 1,
      selectedIndex: 3,
      draft: blocks[2]!,
    },
    {
      blocks: [blocks[0]!, { type: 'video', id: 'v', title: 'Новое видео', mediaId: 'vid-intro', loop: true }],
      currentIndex: -1,
      selectedIndex: 0,
      draft: blocks[0]!,
    },
    { blocks: [blocks[2]!], currentIndex: 0, selectedIndex: -1, draft: null },
  ];
  const kept = mount(BuilderBlockList, { props: { blocks, currentIndex: -1, selectedIndex: -1, draft: null } });
  for (const props of changes) {
    await kept.setProps(props);
    expect(kept.html()).toBe(mount(BuilderBlockList, { props }).html());
  }
});
