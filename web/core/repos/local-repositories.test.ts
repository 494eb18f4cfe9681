import { describe, expect, test } from 'vitest';
import { createLocalRepositories } from './local-repositories';
import type { MediaMeta } from './media-port';
import { MEDIA_LIST_UNREADABLE } from './media-repository';
import { fakeGameHost, memoryMediaStore, type MemoryMediaStore } from './testing/memory-ports';

const NOW = new Date('2026-03-01T10:00:00.000Z');

function open(store: MemoryMediaStore = memoryMediaStore(), host = fakeGameHost()) {
  return createLocalRepositories({ media: store, host, now: () => NOW });
}

/** Lets the unawaited list writes land. */
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

const ids = (list: { id: string }[]) => list.map((entry) => entry.id);

describe('a fresh profile', () => {
  test('lists the demo show, the two demo items and the folder "Демо"', async () => {
    const repos = open();
    const [show] = await repos.shows.listShows();
    expect(show).toMatchObject({ id: 'show-demo', title: 'Демонстрационное шоу', defaults: { transitionDurationMs: 400 } });
    expect(show!.blocks.map((b) => [b.id, b.type])).toEqual([
      ['s1', 'splash'],
      ['s2', 'video'],
      ['s4', 'splash'],
    ]);
    expect(show!.blocks[1]).not.toHaveProperty('loop');
    expect(await repos.media.listMedia()).toEqual([
      expect.objectContaining({ id: 'vid-intro', path: 'vid-intro.mp4', kind: 'video', sizeBytes: 0, folderId: null }),
      expect.objectContaining({ id: 'aud-bg', path: 'aud-bg.mp3', kind: 'audio', sizeBytes: 0, folderId: null }),
    ]);
    expect(await repos.media.listFolders()).toEqual([{ id: 'f-demo', name: 'Демо', parentId: null }]);
  });
});

describe('shows', () => {
  test('are copies both ways, extra fields kept', async () => {
    const repos = open();
    const show = (await repos.shows.getShow('show-demo'))!;
    (show.blocks[0] as unknown as Record<string, unknown>).note = 'kept';
    show.title = 'Изменено';
    expect((await repos.shows.getShow('show-demo'))!.title).toBe('Демонстрационное шоу');
    await repos.shows.saveShow(show);
    show.title = 'after save';
    const saved = (await repos.shows.getShow('show-demo'))!;
    expect(saved.title).toBe('Изменено');
    expect(saved.blocks[0]).toMatchObject({ note: 'kept' });
    await repos.shows.saveShow({ ...show, id: 'show-2' });
    await repos.shows.deleteShow('show-demo');
    expect(ids(await repos.shows.listShows())).toEqual(['show-2']);
  });

  test('two sets share nothing', async () => {
    const first = open();
    await first.shows.deleteShow('show-demo');
    expect(ids(await open().shows.listShows())).toEqual(['show-demo']);
  });
});

describe('the media library across reloads', () => {
  test('one import is stored with the demo items; after a reload the next import is numbered 2', async () => {
    const store = memoryMediaStore();
    const imported = await open(store).media.importFile('clip.mp4', { blob: new Blob(['xyz'], { type: 'video/mp4' }), title: 'Клип' });
    expect(imported).toEqual({
      id: 'media-1',
      title: 'Клип',
      path: 'media://media-1',
      kind: 'video',
      mime: 'video/mp4',
      sizeBytes: 3,
      folderId: null,
      importedAt: '2026-03-01T10:00:00.000Z',
    });
    await settle();
    expect(ids(store.stored!.media)).toEqual(['vid-intro', 'aud-bg', 'media-1']);
    expect(store.blobs.has('media-1')).toBe(true);
    const reloaded = open(store).media;
    expect(ids(await reloaded.listMedia())).toEqual(['vid-intro', 'aud-bg', 'media-1']);
    expect((await reloaded.importFile('/home/op/song.mp3')).id).toBe('media-2');
  });

  test('stored items up to 3 and folders up to 7: the next folder is 8', async () => {
    const stored: MediaMeta = {
      media: [{ id: 'media-3', title: 'a', path: 'media://media-3', kind: 'image', mime: 'image/png', sizeBytes: 1, folderId: null }],
      folders: [{ id: 'folder-7', name: 'f', parentId: null }],
    };
    expect((await open(memoryMediaStore(stored)).media.createFolder('x')).id).toBe('folder-8');
  });

  test('deleting every item stores an empty list; after a reload the demo items are back', async () => {
    const store = memoryMediaStore();
    const media = open(store).media;
    await media.deleteMedia('vid-intro');
    await media.deleteMedia('aud-bg');
    await settle();
    expect(store.stored!.media).toEqual([]);
    expect(ids(await open(store).media.listMedia())).toEqual(['vid-intro', 'aud-bg']);
  });

  test.each([
    ['/home/op/Видео/clip.mp4', {}, '/home/op/Видео/clip.mp4', 'clip.mp4', 'video/mp4'],
    ['C:/clips/clip.mp4', { title: 'Клип' }, 'C:/clips/clip.mp4', 'Клип', 'video/mp4'],
    ['folder/pic.png', {}, 'pic.png', 'pic.png', 'image/png'],
    ['notes.xyz', {}, 'notes.xyz', 'notes.xyz', 'application/octet-stream'],
  ])('importing %s without data', async (path, options, storedPath, title, mime) => {
    const item = await open().media.importFile(path, options);
    expect(item).toMatchObject({ path: storedPath, title, mime, sizeBytes: 0 });
  });
});

describe('media and folder operations', () => {
  test('renames keep the old text when given an empty one; moves and new folders', async () => {
    const media = open().media;
    await media.renameMedia('vid-intro', '');
    await media.renameMedia('aud-bg', 'Фон');
    const folder = await media.createFolder('', 'f-demo');
    expect(folder).toEqual({ id: 'folder-1', name: 'Новая папка', parentId: 'f-demo' });
    await media.renameFolder(folder.id, '');
    await media.moveMedia('vid-intro', folder.id);
    const items = await media.listMedia();
    expect(items.map((i) => [i.title, i.folderId])).toEqual([
      ['Вступительное видео (демо)', 'folder-1'],
      ['Фон', null],
    ]);
    expect((await media.listFolders())[1]!.name).toBe('Новая папка');
  });

  test('deleting a folder moves its items and direct sub-folders to the root, who keep their contents', async () => {
    const media = open().media;
    const outer = await media.createFolder('Внешняя');
    const inner = await media.createFolder('Внутренняя', outer.id);
    const deep = await media.createFolder('Глубже', inner.id);
    await media.moveMedia('vid-intro', outer.id);
    await media.moveMedia('aud-bg', inner.id);
    await media.deleteFolder(outer.id);
    expect((await media.listFolders()).map((f) => [f.id, f.parentId])).toEqual([
      ['f-demo', null],
      [inner.id, null],
      [deep.id, inner.id],
    ]);
    expect((await media.listMedia()).map((i) => i.folderId)).toEqual([null, inner.id]);
  });

  test('results are copies', async () => {
    const media = open().media;
    (await media.getMedia('vid-intro'))!.title = 'x';
    expect((await media.getMedia('vid-intro'))!.title).toBe('Вступительное видео (демо)');
  });
});

describe('when the stored list cannot be read', () => {
  test('nothing is written over it, and the change is refused with a Russian message', async () => {
    const store = memoryMediaStore({ media: [], folders: [{ id: 'folder-4', name: 'Свадьба', parentId: null }] });
    store.failReads = true;
    const media = open(store).media;
    expect(ids(await media.listMedia())).toEqual(['vid-intro', 'aud-bg']);
    await expect(media.createFolder('Новая')).rejects.toThrow(MEDIA_LIST_UNREADABLE);
    await expect(media.deleteMedia('vid-intro')).rejects.toThrow(MEDIA_LIST_UNREADABLE);
    await settle();
    expect(store.writes).toBe(0);
  });

  test('a later successful read restores the list before the change applies', async () => {
    const store = memoryMediaStore({ media: [], folders: [{ id: 'folder-4', name: 'Свадьба', parentId: null }] });
    store.failReads = true;
    const media = open(store).media;
    await media.listFolders();
    store.failReads = false;
    expect((await media.createFolder('Новая')).id).toBe('folder-5');
    await settle();
    expect(ids(store.stored!.folders)).toEqual(['folder-4', 'folder-5']);
  });

  test('an import whose data cannot be saved is reported and not recorded', async () => {
    const store = memoryMediaStore();
    store.failBlobSaves = true;
    const media = open(store).media;
    await expect(media.importFile('clip.mp4', { blob: new Blob(['x']) })).rejects.toThrow(
      'Не удалось импортировать «clip.mp4»: Не удалось сохранить файл',
    );
    await settle();
    expect(ids(await media.listMedia())).toEqual(['vid-intro', 'aud-bg']);
    expect(store.writes).toBe(0);
  });
});

describe('games', () => {
  const hostGame = { game_id: 'g.quiz', package_version: '1.2.0', package_path: '/g/g.quiz/1.2.0', title: 'Квиз' };

  test('lists the games installed here first, then the host list without repeats', async () => {
    const repos = open(memoryMediaStore(), fakeGameHost([hostGame, { ...hostGame, game_id: 'g.fresh', title: 'Свежая' }]));
    const fresh = await repos.games.installFromTvpk('/downloads/g.fresh.tvpk');
    expect(fresh).toEqual({
      gameId: 'g.fresh',
      packageVersion: '1.0.0',
      sdkVersion: '1.0',
      packagePath: '/data/games/g.fresh/1.0.0',
      title: 'g.fresh',
      network: false,
      installedAt: '2026-03-01T10:00:00.000Z',
    });
    expect((await repos.games.listInstalled()).map((g) => [g.gameId, g.title])).toEqual([
      ['g.fresh', 'g.fresh'],
      ['g.quiz', 'Квиз'],
    ]);
    expect(await repos.games.getInstalled('g.quiz')).toMatchObject({ packageVersion: '1.2.0', sdkVersion: '1.0' });
  });

  test('a failing host list leaves the games installed here; outside the host it is not asked', async () => {
    const host = fakeGameHost([hostGame]);
    const repos = open(memoryMediaStore(), host);
    await repos.games.installFromTvpk('/p/g.local.tvpk');
    host.listFails = true;
    expect((await repos.games.listInstalled()).map((g) => g.gameId)).toEqual(['g.local']);
    host.listFails = false;
    host.desktop = false;
    expect((await repos.games.listInstalled()).map((g) => g.gameId)).toEqual(['g.local']);
  });

  test('uninstall goes through the host and forgets the entry', async () => {
    const host = fakeGameHost();
    const repos = open(memoryMediaStore(), host);
    await repos.games.installFromTvpk('/p/g.local.tvpk');
    await repos.games.uninstall('g.local');
    expect(await repos.games.listInstalled()).toEqual([]);
  });
});
