import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { Block, Show } from '../../core/show/model';
import { fakeConsole } from '../testing/fake-console';
import { useBuilderStore } from './builder';
import { useLogStore } from './log';
import { useMediaToastStore } from './media-toast';
import { useMediaInProgramStore } from './media-use';
import { useProgramStore } from './program';
import { PROGRAM_KEY } from './program-storage';

vi.mock('../games/game-manifest', () => ({ fetchGameManifest: async () => null }));

const blocks: Block[] = [
  { type: 'pause', id: 'p', label: 'Пауза' },
  { type: 'splash', id: 's', title: 'Открытие', color: '#000' },
  { type: 'av', id: 'a', title: 'Клип', audioId: 'old-a', videoId: 'old-v', loop: true },
  { type: 'splash', id: 's2', title: 'Финал', color: '#000' },
];
const show: Show = { id: 'show-m', title: 'М', version: 1, blocks };
const picture = { id: 'media-1', title: 'Фото зала', kind: 'image' };
const song = { id: 'media-2', title: 'Песня', kind: 'audio' };
const clip = { id: 'media-3', title: 'Ролик', kind: 'video' };

async function placing(program: Show | null = show) {
  const fake = fakeConsole({ storage: program ? { [PROGRAM_KEY]: JSON.stringify(program) } : {} });
  const store = useProgramStore();
  await store.refreshOperatorData();
  if (!program) store.show = null;
  fake.bridge.sent.length = 0;
  return {
    ...fake,
    program: store,
    builder: useBuilderStore(),
    media: useMediaInProgramStore(),
    toast: useMediaToastStore(),
    logged: () => useLogStore().lines.map((line) => line.body),
  };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('opening the placement', () => {
  test.each([
    ['an image, builder closed', picture, false, -1, 'new', 1],
    ['an image, builder open on the second splash', picture, true, 3, 'existing', 3],
    ['an image, builder closed but the splash selected', picture, false, 3, 'new', 3],
    ['an image, builder open on a pause', picture, true, 0, 'new', 1],
    ['a song, builder open on the clip', song, true, 2, 'existing', 2],
    ['a video with one target', clip, false, -1, 'new', 2],
  ] as const)('%s: mode %s, target %i', async (_, item, open, selected, mode, target) => {
    const { builder, media } = await placing();
    if (open) builder.openBuilder();
    if (selected >= 0) builder.selectBuilderBlock(selected);
    media.openUseMedia(item);
    expect([media.useMediaMode, media.useMediaTarget]).toEqual([mode, target]);
    expect(media.useMediaItem).toEqual(item);
  });

  test('without a fitting block the target is -1', async () => {
    const { media } = await placing({ ...show, blocks: [blocks[0]!] });
    media.openUseMedia(picture);
    expect([media.useMediaMode, media.useMediaTarget, media.useMediaTargets]).toEqual(['new', -1, []]);
    expect([media.useMediaKindLabel, media.useMediaNewBlockHint]).toEqual(['Изображение', 'Заставка с этой картинкой']);
  });

  test('a medium of another kind is not offered', async () => {
    const { media } = await placing();
    media.openUseMedia({ id: 'x', title: 'x', kind: 'document' });
    expect(media.useMediaItem).toBeNull();
  });
});

describe('placing', () => {
  test.each([
    [
      picture,
      { type: 'splash', title: 'Фото зала', imageId: 'media-1', color: '#111827' },
      'В программу добавлен блок «Фото зала»',
    ],
    [clip, { type: 'video', title: 'Ролик', mediaId: 'media-3', loop: true }, 'В программу добавлен блок «Ролик»'],
    [song, { type: 'music', title: 'Песня', mediaId: 'media-2', loop: true }, 'В программу добавлен блок «Песня»'],
  ])('%j as a new block', async (item, block, message) => {
    const { media, program, bridge, storage, logged, toast } = await placing();
    media.openUseMedia(item);
    media.useMediaMode = 'new';
    await media.applyUseMedia();
    expect(program.show?.blocks).toHaveLength(5);
    expect(program.show?.blocks[4]).toMatchObject(block);
    expect(JSON.parse(storage.items.get(PROGRAM_KEY)!).blocks).toHaveLength(5);
    expect(bridge.sent.map((sent) => sent.command)).toEqual(['tarvelo:showLoaded']);
    expect(logged().at(-1)).toBe(message);
    expect([toast.text, media.useMediaItem]).toEqual([message, null]);
  });

  test('a song into the clip replaces only its audio; the builder shows the changed block', async () => {
    const { media, program, builder, toast } = await placing();
    builder.openBuilder();
    builder.selectBuilderBlock(2);
    media.openUseMedia(song);
    await media.applyUseMedia();
    expect(program.show?.blocks[2]).toEqual({ ...blocks[2], audioId: 'media-2' });
    expect(builder.selectedBlockDraft).toEqual({ ...blocks[2], audioId: 'media-2' });
    expect(toast.text).toBe('Файл «Песня» подставлен в блок 3');
  });

  test('a new block with the builder open becomes its selection', async () => {
    const { media, builder } = await placing();
    builder.openBuilder();
    media.openUseMedia(clip);
    media.useMediaMode = 'new';
    await media.applyUseMedia();
    expect(builder.builderSelectedIndex).toBe(4);
    expect(builder.selectedBlockDraft).toMatchObject({ mediaId: 'media-3' });
  });

  test('a target that is not one leaves everything and keeps the dialog', async () => {
    const { media, program, bridge } = await placing();
    media.openUseMedia(picture);
    media.useMediaMode = 'existing';
    media.useMediaTarget = 0;
    await media.applyUseMedia();
    expect(program.show?.blocks).toEqual(blocks);
    expect(bridge.sent).toEqual([]);
    expect([media.useMediaItem, media.useMediaBusy]).toEqual([picture, false]);
  });

  test('without a program the dialog stays and says so', async () => {
    const { media, toast } = await placing(null);
    media.openUseMedia(picture);
    await media.applyUseMedia();
    expect([toast.text, media.useMediaItem]).toEqual(['Сначала создайте программу', picture]);
  });

  test('a failed write is logged and told; the dialog stays; busy is cleared', async () => {
    const { media, env, logged, toast } = await placing();
    vi.spyOn(env.repos.shows, 'saveShow').mockRejectedValueOnce(new Error('диск полон'));
    media.openUseMedia(picture);
    await media.applyUseMedia();
    expect(logged().at(-1)).toBe('Не удалось добавить файл в программу: диск полон');
    expect([toast.text, media.useMediaItem, media.useMediaBusy]).toEqual([
      'Не удалось добавить файл в программу',
      picture,
      false,
    ]);
  });

  test('closing while the change is written is ignored', async () => {
    const { media, env } = await placing();
    let release: (() => void) | undefined;
    vi.spyOn(env.repos.shows, 'saveShow').mockImplementationOnce(
      () => new Promise<void>((resolve) => (release = resolve)),
    );
    media.openUseMedia(picture);
    const writing = media.applyUseMedia();
    expect(media.useMediaBusy).toBe(true);
    while (!release) await Promise.resolve();
    media.closeUseMedia();
    expect(media.useMediaItem).toEqual(picture);
    release();
    await writing;
    media.openUseMedia(picture);
    media.closeUseMedia();
    expect(media.useMediaItem).toBeNull();
  });
});

describe('the toast', () => {
  test('a second text shows for its own full time', async () => {
    await placing();
    const toast = useMediaToastStore();
    toast.show('первый');
    vi.advanceTimersByTime(3100);
    toast.show('второй');
    vi.advanceTimersByTime(3199);
    expect(toast.text).toBe('второй');
    vi.advanceTimersByTime(1);
    expect(toast.text).toBeNull();
  });
});
