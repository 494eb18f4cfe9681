import { describe, expect, test, vi } from 'vitest';
import { LIST_UNREADABLE, createMediaRepository } from './media-repository';
import type { MediaMetaRead, MediaMetaStore } from './media-meta';
import type { MediaMeta } from './media-types';
import { TOO_LARGE_20000, pngHeader } from './testing/picture-headers';

/** A stored media list that can be told to fail its reads or writes. */
function fakeMeta(stored: MediaMeta | null, failReads: number) {
  const state = { stored, failReads, failWrites: false, writes: 0 };
  const store: MediaMetaStore = {
    async read(): Promise<MediaMetaRead> {
      if (state.failReads > 0) {
        state.failReads -= 1;
        return { status: 'failed', error: new Error('read failed') };
      }
      return state.stored ? { status: 'stored', meta: structuredClone(state.stored) } : { status: 'none' };
    },
    async write(meta) {
      if (state.failWrites) throw new Error('QuotaExceededError');
      state.writes += 1;
      state.stored = structuredClone(meta);
    },
  };
  return { state, store };
}

function fakeBlobs() {
  const saved = new Map<string, Blob>();
  return {
    saved,
    failSave: false,
    async saveBlob(key: string, blob: Blob) {
      if (this.failSave) throw new Error('Не удалось сохранить файл');
      saved.set(key, blob);
    },
    deleteBlob: vi.fn(async (key: string) => void saved.delete(key)),
  };
}

const at = () => new Date('2026-01-02T03:04:05.678Z');

function repository(stored: MediaMeta | null = null, failReads = 0) {
  const meta = fakeMeta(stored, failReads);
  const blobs = fakeBlobs();
  const reopen = () => createMediaRepository({ meta: meta.store, blobs, now: at });
  return { meta, blobs, repo: reopen(), reopen };
}

const ids = (entries: { id: string }[]) => entries.map((entry) => entry.id);

describe('media repository', () => {
  test('a fresh profile lists the two demo items and the folder "Демо"', async () => {
    const { repo } = repository();
    expect(ids(await repo.listMedia())).toEqual(['vid-intro', 'aud-bg']);
    expect(await repo.listFolders()).toEqual([{ id: 'f-demo', name: 'Демо', parentId: null }]);
  });

  // The page's own data is judged by its content as the host judges a copy: the type its name gives counts for nothing.
  test.each([
    ['huge.png', 'image/png', TOO_LARGE_20000],
    ['huge.mp4', 'video/mp4', TOO_LARGE_20000],
    ['cut.png', 'image/png', 'Изображение повреждено: не удалось прочитать его размер'],
  ])(
    '%s of a picture too large to draw, or of unreadable size, is refused and nothing is stored',
    async (name, type, error) => {
      const { repo, blobs, meta } = repository();
      const header = name === 'cut.png' ? pngHeader(20000, 20000).subarray(0, 20) : pngHeader(20000, 20000);
      await expect(repo.importFile(name, { blob: new Blob([header, new Uint8Array(4096)], { type }) })).rejects.toThrow(
        error,
      );
      expect(blobs.saved.size).toBe(0);
      expect(meta.state.writes).toBe(0);
      expect(ids(await repo.listMedia())).toEqual(['vid-intro', 'aud-bg']);
      const fits = await repo.importFile('fits.png', {
        blob: new Blob([pngHeader(10000, 10000)], { type: 'image/png' }),
      });
      expect(fits.kind).toBe('image');
    },
  );

  test('one import is stored with the demo items, restored after a reload and numbered on from there', async () => {
    const { repo, reopen, meta, blobs } = repository();
    const blob = new Blob(['abc'], { type: 'video/mp4' });
    const item = await repo.importFile('clip.mp4', { blob, title: 'Клип' });
    expect(item).toEqual({
      id: 'media-1',
      title: 'Клип',
      path: 'media://media-1',
      kind: 'video',
      mime: 'video/mp4',
      sizeBytes: 3,
      folderId: null,
      importedAt: '2026-01-02T03:04:05.678Z',
    });
    expect(blobs.saved.get('media-1')).toBe(blob);
    expect(ids(meta.state.stored!.media)).toEqual(['vid-intro', 'aud-bg', 'media-1']);
    const reloaded = reopen();
    expect(ids(await reloaded.listMedia())).toEqual(['vid-intro', 'aud-bg', 'media-1']);
    expect((await reloaded.importFile('/data/media/b.mp3')).id).toBe('media-2');
  });

  test.each([
    ['/home/op/.local/share/app/media/song.mp3', '/home/op/.local/share/app/media/song.mp3', 'song.mp3'],
    ['C:/media/song.mp3', 'C:/media/song.mp3', 'song.mp3'],
    ['songs/song.mp3', 'song.mp3', 'song.mp3'],
  ])('a host import of %s keeps the path %s and the title %s', async (path, kept, title) => {
    const item = await repository().repo.importFile(path);
    expect(item).toMatchObject({ path: kept, title, kind: 'audio', mime: 'audio/mpeg', sizeBytes: 0 });
  });

  test.each([
    [5_242_880, 5_242_880],
    [undefined, 0],
    [-1, 0],
    [1.5, 0],
    [Number.NaN, 0],
    [Number.POSITIVE_INFINITY, 0],
  ])('a host copy read from disk as %s bytes is recorded with %s', async (sizeBytes, recorded) => {
    const item = await repository().repo.importFile('/data/media/clip.mp4', { sizeBytes });
    expect(item.sizeBytes).toBe(recorded);
  });

  test('with stored items up to 3 and folders up to 7 the next folder is numbered 8', async () => {
    const { repo } = repository({
      media: [
        {
          id: 'media-3',
          title: 'x',
          path: 'media://media-3',
          kind: 'image',
          mime: 'image/png',
          sizeBytes: 1,
          folderId: null,
        },
      ],
      folders: [{ id: 'folder-7', name: 'f', parentId: null }],
    });
    expect((await repo.createFolder('')).id).toBe('folder-8');
  });

  test('deleting every item stores an empty list, and a reload brings the demo items back', async () => {
    const { repo, reopen, meta, blobs } = repository();
    await repo.deleteMedia('vid-intro');
    await repo.deleteMedia('aud-bg');
    expect(meta.state.stored!.media).toEqual([]);
    expect(blobs.deleteBlob).toHaveBeenCalledWith('aud-bg');
    expect(ids(await reopen().listMedia())).toEqual(['vid-intro', 'aud-bg']);
  });

  test('deleting a folder moves its sub-folder and its items to the root, the sub-folder keeping its own', async () => {
    const { repo } = repository();
    const outer = await repo.createFolder('Свадьба');
    const inner = await repo.createFolder('Танцы', outer.id);
    const deep = await repo.createFolder('Вальс', inner.id);
    await repo.moveMedia('vid-intro', outer.id);
    await repo.deleteFolder(outer.id);
    const folders = await repo.listFolders();
    expect(folders.find((f) => f.id === inner.id)!.parentId).toBeNull();
    expect(folders.find((f) => f.id === deep.id)!.parentId).toBe(inner.id);
    expect((await repo.getMedia('vid-intro'))!.folderId).toBeNull();
  });

  test('empty names keep the defaults or the old values', async () => {
    const { repo } = repository();
    expect((await repo.createFolder('')).name).toBe('Новая папка');
    await repo.renameMedia('aud-bg', '');
    await repo.renameFolder('f-demo', '');
    expect((await repo.getMedia('aud-bg'))!.title).toBe('Фоновая музыка (демо)');
    expect((await repo.listFolders())[0]!.name).toBe('Демо');
  });

  test('results are copies', async () => {
    const { repo } = repository();
    (await repo.listMedia())[0]!.title = 'changed';
    expect((await repo.getMedia('vid-intro'))!.title).toBe('Вступительное видео (демо)');
  });

  test('changes made together are all stored', async () => {
    const { repo, meta } = repository();
    await Promise.all([repo.createFolder('a'), repo.createFolder('b'), repo.importFile('/m/c.png')]);
    expect(ids(meta.state.stored!.folders)).toEqual(['f-demo', 'folder-1', 'folder-2']);
    expect(ids(meta.state.stored!.media)).toContain('media-3');
  });
});

describe('media repository when storage fails', () => {
  const stored: MediaMeta = {
    media: [
      {
        id: 'media-5',
        title: 'Первый танец',
        path: 'media://media-5',
        kind: 'video',
        mime: 'video/mp4',
        sizeBytes: 9,
        folderId: null,
      },
    ],
    folders: [],
  };

  test('a list that could not be read is never written over', async () => {
    const { repo, meta } = repository(stored, 2);
    await expect(repo.createFolder('x')).rejects.toThrow(LIST_UNREADABLE);
    expect(meta.state.stored).toEqual(stored);
    expect(meta.state.writes).toBe(0);
    expect(ids(await repo.listFolders())).toEqual(['f-demo']);
  });

  test('a list read again before the next write is restored first, then changed', async () => {
    const { repo, meta } = repository(stored, 1);
    expect(ids(await repo.listMedia())).toEqual(['vid-intro', 'aud-bg']);
    const item = await repo.importFile('/m/a.png');
    expect(item.id).toBe('media-6');
    expect(ids(meta.state.stored!.media)).toEqual(['media-5', 'media-6']);
  });

  test('a file whose data could not be saved is not recorded, and the failure is reported', async () => {
    const { repo, meta, blobs } = repository();
    blobs.failSave = true;
    await expect(repo.importFile('a.png', { blob: new Blob(['x'], { type: 'image/png' }) })).rejects.toThrow(
      'Не удалось сохранить файл',
    );
    expect(ids(await repo.listMedia())).toEqual(['vid-intro', 'aud-bg']);
    expect(meta.state.writes).toBe(0);
  });

  test('a failed write is reported and the change is kept for the next write', async () => {
    const { repo, meta } = repository();
    meta.state.failWrites = true;
    await expect(repo.createFolder('a')).rejects.toThrow('Изменение медиатеки не сохранено: QuotaExceededError');
    meta.state.failWrites = false;
    await repo.createFolder('b');
    expect(ids(meta.state.stored!.folders)).toEqual(['f-demo', 'folder-1', 'folder-2']);
  });

  test('a deletion that was not stored leaves the data in place', async () => {
    const { repo, meta, blobs } = repository(stored);
    meta.state.failWrites = true;
    await expect(repo.deleteMedia('media-5')).rejects.toThrow('Изменение медиатеки не сохранено');
    expect(blobs.deleteBlob).not.toHaveBeenCalled();
  });
});
