import { createPinia, setActivePinia } from 'pinia';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createMediaRepository } from '../../core/media/media-repository';
import type { MediaFolder, MediaItem } from '../../core/media/media-types';
import { useMediaLibraryStore, type LibraryPorts } from './media-library-store';
import { mediaItem as item } from './testing/media-item';
import { useLibraryBrowse } from './use-library-browse';

beforeEach(() => setActivePinia(createPinia()));

interface Setup {
  media?: MediaItem[];
  folders?: MediaFolder[];
  answer?: boolean;
  resolveUrl?: LibraryPorts['resolveUrl'];
}

/** The panel's browsing state over a library store attached to an in-memory repository. */
async function browsing({
  media = [],
  folders = [],
  answer = true,
  resolveUrl = async (path) => `http://files/${path}`,
}: Setup = {}) {
  const repo = createMediaRepository({
    meta: {
      read: async () => ({ status: 'stored', meta: structuredClone({ media, folders }) }),
      write: async () => {},
    },
    blobs: { saveBlob: async () => {}, deleteBlob: async () => {} },
  });
  const ports: LibraryPorts = {
    repo,
    host: { pickMediaFiles: async () => null, importMedia: async (path) => path },
    desktopHost: false,
    askConfirm: vi.fn(async () => answer),
    thumbnails: { thumbnailUrl: async () => undefined, deleteThumb: async () => {} },
    images: { check: async () => ({ state: 'drawable' }) },
    resolveUrl,
    fileSize: async () => undefined,
    releaseKey: vi.fn(),
    onChange: vi.fn(),
    use: vi.fn(),
  };
  const lib = useMediaLibraryStore();
  lib.attach(ports);
  await lib.reload();
  return { lib, repo, ports, browse: useLibraryBrowse(lib) };
}

const three = ['a', 'b', 'c'].map((id) => item(id));

describe('where the operator is', () => {
  it('opening the open folder again adds no step back; going back walks the steps and stops at the root', async () => {
    const { browse } = await browsing({ folders: [{ id: 'f1', name: 'Фото', parentId: null }] });
    browse.openFolder('f1');
    browse.openFolder('f1');
    browse.openFolder(null);
    expect(browse.history).toEqual([null, 'f1', null]);
    browse.goBack();
    expect(browse.openFolderId).toBe('f1');
    browse.goBack();
    browse.goBack();
    expect([browse.openFolderId, browse.history]).toEqual([null, [null]]);
  });

  it.each<[string, (b: ReturnType<typeof useLibraryBrowse>) => void]>([
    ['opening a folder', (b) => b.openFolder('f1')],
    ['searching', (b) => b.setSearch('a')],
  ])('%s clears the selection and scrolls to the top', async (_, act) => {
    const { browse } = await browsing({ media: three, folders: [{ id: 'f1', name: 'Фото', parentId: null }] });
    browse.selectAll(true);
    browse.scrollTop = 400;
    act(browse);
    expect([browse.selectedCount, browse.scrollTop]).toEqual([0, 0]);
  });

  it('the active sort key flips its direction; another key starts ascending', async () => {
    const { browse } = await browsing({ media: three });
    browse.setSort('title');
    expect([browse.sortKey, browse.sortDir, browse.listed.map((entry) => entry.id)]).toEqual([
      'title',
      'desc',
      ['c', 'b', 'a'],
    ]);
    browse.setSort('date');
    expect([browse.sortKey, browse.sortDir]).toEqual(['date', 'asc']);
  });

  it('a panel shown again finds the folder, view, sort, search and selection the last one left', async () => {
    const { browse, lib } = await browsing({ media: three, folders: [{ id: 'f1', name: 'Фото', parentId: null }] });
    browse.openFolder('f1');
    browse.goBack();
    browse.setView('grid');
    browse.setSort('date');
    browse.setSearch('a');
    browse.clickFile('a', {});
    const again = useLibraryBrowse(lib);
    expect([again.openFolderId, again.history, again.view, again.sortKey, again.search, [...again.selected]]).toEqual([
      null,
      [null],
      'grid',
      'date',
      'a',
      ['a'],
    ]);
  });
});

describe('the selection after a change', () => {
  it('a move clears it only once the files moved', async () => {
    const { browse, repo } = await browsing({ media: three, folders: [{ id: 'f1', name: 'Фото', parentId: null }] });
    browse.selectAll(true);
    vi.spyOn(repo, 'moveMedia').mockRejectedValueOnce(new Error('диск полон'));
    await browse.moveFiles(['a'], 'f1');
    expect(browse.selectedCount).toBe(3);
    await browse.moveFiles(['nothing'], 'f1');
    expect(browse.selectedCount).toBe(3);
    await browse.moveFiles(['a', 'b'], 'f1');
    expect([browse.selectedCount, browse.listed.map((entry) => entry.id)]).toEqual([0, ['c']]);
  });

  it.each([
    [false, 3, 3],
    [true, 0, 0],
  ])('deleting the selection, answered %s, leaves %i selected and %i files', async (answer, selected, left) => {
    const { browse, lib } = await browsing({ media: three, answer });
    browse.selectAll(true);
    await browse.deleteSelection();
    expect([browse.selectedCount, lib.media.length]).toEqual([selected, left]);
  });
});

describe('preview and keys', () => {
  it('an address that arrives after the preview moved to another file is not shown', async () => {
    const answers: Array<(url: string) => void> = [];
    const { browse, lib } = await browsing({
      media: three,
      resolveUrl: () => new Promise((resolve) => answers.push(resolve)),
    });
    const first = browse.openPreview(lib.media[0]!);
    const second = browse.openPreview(lib.media[1]!);
    // A picture's address is asked for once its header has been judged.
    await vi.waitFor(() => expect(answers).toHaveLength(2));
    answers[1]!('http://files/b');
    await second;
    answers[0]!('http://files/a');
    await first;
    expect([browse.previewItem?.id, browse.previewUrl]).toEqual(['b', 'http://files/b']);
  });

  it('Escape closes the preview, then the folder row, then the renaming, then clears the selection', async () => {
    const { browse, lib, ports } = await browsing({ media: three });
    browse.selectAll(true);
    browse.startRename('a', 'a', false);
    browse.startFolder();
    await browse.openPreview(lib.media[0]!);
    const steps = () => [
      browse.previewItem !== null,
      browse.creatingFolder,
      browse.renaming !== null,
      browse.selectedCount,
    ];
    const seen = [steps()];
    for (let press = 0; press < 4; press += 1) {
      expect(browse.onKey('Escape', true)).toBe(true);
      seen.push(steps());
    }
    expect(seen).toEqual([
      [true, true, true, 3],
      [false, true, true, 3],
      [false, false, true, 3],
      [false, false, false, 3],
      [false, false, false, 0],
    ]);
    expect(ports.releaseKey).toHaveBeenCalledWith('a');
  });

  it('Enter opens the one selected file, and is left to the page with two selected or in a field', async () => {
    const { browse } = await browsing({ media: three });
    browse.clickFile('b', {});
    expect(browse.onKey('Enter', true)).toBe(false);
    expect(browse.onKey('Enter', false)).toBe(true);
    expect(browse.previewItem?.id).toBe('b');
    browse.closePreview();
    browse.clickFile('c', { ctrlKey: true });
    expect(browse.onKey('Enter', false)).toBe(false);
  });
});
