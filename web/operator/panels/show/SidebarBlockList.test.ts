// @vitest-environment happy-dom
import { mount } from '@vue/test-utils';
import { expect, test } from 'vitest';
import type { Block } from '../../../core/show/model';
import SidebarBlockList from './SidebarBlockList.vue';

const blocks: Block[] = [
  { type: 'music', id: 'm', title: 'Трек', mediaId: 'aud-bg' },
  { type: 'video', id: 'v', title: 'Видео', mediaId: 'vid-intro' },
  { type: 'pause', id: 'p', label: 'Пауза' },
];

type Props = { blocks: readonly Block[]; currentIndex: number; previewIndex: number };

// Rows are kept from one render to the next; after each change they must read as a list drawn anew.
test('after every change of program, step or preview the rows read as a list drawn anew', async () => {
  const changes: Props[] = [
    { blocks, currentIndex: 0, previewIndex: 2 },
    { blocks, currentIndex: 2, previewIndex: 2 },
    { blocks, currentIndex: 1, previewIndex: -1 },
    {
      blocks: [
        blocks[0]!,
        { type: 'video', id: 'v', title: 'Новое видео', mediaId: 'vid-intro', loop: true },
        blocks[2]!,
      ],
      currentIndex: 1,
      previewIndex: 0,
    },
    { blocks: [blocks[2]!, blocks[0]!], currentIndex: -1, previewIndex: 1 },
  ];
  const kept = mount(SidebarBlockList, { props: { blocks, currentIndex: -1, previewIndex: -1 } });
  for (const props of changes) {
    await kept.setProps(props);
    expect(kept.html()).toBe(mount(SidebarBlockList, { props }).html());
  }
});
