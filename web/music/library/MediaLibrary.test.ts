// @vitest-environment happy-dom
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { watch } from 'vue';
import { ASK_CONFIRM_KEY } from '../../core/console-keys';
import { createMediaRepository, type MediaRepository } from '../../core/media/media-repository';
import type { MediaFolder, MediaItem, MediaMeta } from '../../core/media/media-types';
import { LIBRARY_SERVICES_KEY, type LibraryServices } from './library-services';
import { TOO_LARGE_20000 } from '../../core/media/testing/picture-headers';
import MediaLibrary from './MediaLibrary.vue';
import { useMediaLibraryStore } from './media-library-store';
import type { LibraryBrowse } from './use-library-browse';
import { mediaItem as item } from './testing/media-item';

function repository(meta: MediaMeta) {
  let stored: MediaMeta | null = structuredClone(meta);
  const repo = createMediaRepository({
    meta: {
      read: async () => (stored ? { status: 'stored', meta: structuredClone(stored) } : { status: 'none' }),
      write: async (next) => void (stored = structuredClone(next)),
    },
    blobs: { saveBlob: async () => {}, deleteBlob: async () => {} },
    now: () => new Date('2026-03-02T10:00:00.000Z'),
  });
  for (const name of ['moveMedia', 'deleteMedia', 'importFile', 'deleteFolder', 'createFolder'] as const)
    vi.spyOn(repo, name);
  return repo;
}

interface Setup {
  media?: MediaItem[];
  folders?: MediaFolder[];
  desktopHost?: boolean;
  answer?: boolean;
  services?: Partial<LibraryServices>;
}

const mounted: VueWrapper[] = [];
afterEach(() => {
  mounted.splice(0).forEach((wrapper) => wrapper.unmount());
  vi.useRealTimers();
});

async function library(setup: Setup = {}) {
  setActivePinia(createPinia());
  const repo: MediaRepository = repository({ media: setup.media ?? [], folders: setup.folders ?? [] });
  const askConfirm = vi.fn(async () => setup.answer ?? true);
  const onChange = vi.fn();
  const thumbnailUrl = vi.fn(async (asked: Pick<MediaItem, 'path'>) => `blob:thumb-${asked.path}`);
  const services: LibraryServices = {
    host: {
      pickMediaFiles: vi.fn(async () => null),
      importMedia: vi.fn(async (path: string) => `/data/media/${path.split('/').pop()}`),
    },
    desktopHost: setup.desktopHost ?? false,
    thumbnails: { thumbnailUrl, deleteThumb: vi.fn(async () => {}) },
    images: {
      check: vi.fn(async (path: string) =>
        path.includes('huge')
          ? { state: 'refused' as const, message: TOO_LARGE_20000 }
          : { state: 'drawable' as const },
      ),
    },
    resolveUrl: vi.fn(async (path: string) => `http://files/${path}`),
    fileSize: vi.fn(async () => undefined),
    releaseKey: vi.fn(),
    ...setup.services,
  };
  const wrapper = mount(MediaLibrary, {
    props: { repo, onChange },
    attachTo: document.body,
    global: { provide: { [ASK_CONFIRM_KEY as symbol]: askConfirm, [LIBRARY_SERVICES_KEY as symbol]: services } },
  });
  mounted.push(wrapper);
  await flushPromises();
  const lib = useMediaLibraryStore();
  // How the panel shows the library is its own state: read from the mounted panel.
  const browse = (wrapper.vm as unknown as { browse: LibraryBrowse }).browse;
  const titles = () => wrapper.findAll('[data-testid="mlib-file"]').map((row) => row.attributes('data-title'));
  const notice = () => wrapper.find('[data-testid="mlib-notice"]').text();
  return { wrapper, lib, browse, repo, askConfirm, onChange, services, thumbnailUrl, titles, notice };
}

const five = ['a', 'b', 'c', 'd', 'e'].map((id) => item(id));

/** Each listed file's size as its row shows it, by title. */
const sizes = (wrapper: VueWrapper) =>
  Object.fromEntries(
    wrapper
      .findAll('[data-testid="mlib-file"]')
      .map((row) => [row.attributes('data-title'), row.find('[data-testid="mlib-size"]').text()]),
  );

describe('listing', () => {
  it('searching "муз" lists audio from every folder with its place and hides folders', async () => {
    const { wrapper, titles, browse } = await library({
      folders: [{ id: 'f1', name: 'Песни', parentId: null }],
      media: [
        item('pic'),
        item('song', { kind: 'audio', mime: 'audio/mpeg', folderId: 'f1' }),
        item('tune', { kind: 'audio', mime: 'audio/mpeg' }),
      ],
    });
    expect(wrapper.findAll('[data-testid="mlib-folder"]')).toHaveLength(1);
    browse.setSearch('муз');
    await flushPromises();
    expect(titles()).toEqual(['song', 'tune']);
    expect(wrapper.findAll('[data-testid="mlib-folder"]')).toHaveLength(0);
    expect(wrapper.text()).toContain('Медиатека / Песни');
    expect(wrapper.text()).toContain('результаты поиска');
    browse.setSearch('нет такого ');
    await flushPromises();
    expect(wrapper.text()).toContain('Ничего не найдено по запросу «нет такого».');
  });

  // A thousand records mounted: a heavy case with its own budget for a busy machine.
  it('draws only the visible rows of 1,000 and asks thumbnails for drawn images only', async () => {
    const many = Array.from({ length: 1000 }, (_, i) =>
      item(`m${String(i).padStart(4, '0')}`, i % 2 ? { kind: 'audio', mime: 'audio/mpeg' } : {}),
    );
    const { titles, thumbnailUrl, browse } = await library({ media: many });
    expect(titles()).toHaveLength(22);
    expect(thumbnailUrl).toHaveBeenCalledTimes(11);
    browse.scrollTop = 500 * 36;
    await flushPromises();
    expect(titles()[0]).toBe('m0496');
    expect(titles()).toHaveLength(26);
  }, 30_000);

  it('opens folders, walks back and shows the empty folder', async () => {
    const { wrapper, browse } = await library({
      folders: [{ id: 'f1', name: 'Фото', parentId: null }],
      media: [item('a')],
    });
    await wrapper.find('[data-testid="mlib-folder"]').trigger('dblclick');
    expect(browse.openFolderId).toBe('f1');
    expect(wrapper.text()).toContain('Папка пуста.');
    browse.goBack();
    await flushPromises();
    expect(browse.openFolderId).toBeNull();
    expect(browse.history).toEqual([null]);
  });
});

describe('selection and keys', () => {
  it('shift from the 2nd to the 5th selects four, ctrl on the 3rd deselects it', async () => {
    const { wrapper, browse } = await library({ media: five });
    const rows = wrapper.findAll('[data-testid="mlib-file"]');
    await rows[1]!.trigger('click');
    await rows[4]!.trigger('click', { shiftKey: true });
    expect([...browse.selected].sort()).toEqual(['b', 'c', 'd', 'e']);
    await rows[2]!.trigger('click', { ctrlKey: true });
    expect([...browse.selected].sort()).toEqual(['b', 'd', 'e']);
    expect(wrapper.text()).toContain('Выбрано: 3');
  });

  it('Delete with five selected asks with the count, three titles and the tail', async () => {
    const { lib, askConfirm, repo, onChange, notice, browse } = await library({ media: five });
    browse.selectAll(true);
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Delete' }));
    await flushPromises();
    expect(askConfirm).toHaveBeenCalledWith(
      'Удалить выбранные файлы (5): «a, b, c» … (ещё 2)?\nФайлы будут удалены из медиатеки.',
      {
        okLabel: 'Удалить',
        danger: true,
      },
    );
    expect(repo.deleteMedia).toHaveBeenCalledTimes(5);
    expect(onChange).toHaveBeenCalledTimes(1);
    expect(notice()).toBe('Удалено файлов: 5');
    expect(lib.media).toEqual([]);
  });

  it('keys typed into a field do not delete, and Escape closes the preview before clearing', async () => {
    const { wrapper, askConfirm, services, browse } = await library({ media: five });
    browse.selectAll(true);
    const search = wrapper.find('[data-testid="mlib-search"]');
    await search.trigger('keydown', { key: 'Backspace' });
    expect(askConfirm).not.toHaveBeenCalled();
    browse.clickFile('b', {});
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' }));
    await flushPromises();
    expect(browse.previewItem?.id).toBe('b');
    expect(browse.previewUrl).toBe('http://files/media://b');
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    expect(browse.previewItem).toBeNull();
    expect(services.releaseKey).toHaveBeenCalledWith('b');
    expect(browse.selectedCount).toBe(1);
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    expect(browse.selectedCount).toBe(0);
  });
});

function dropEvent(text: string | null) {
  return {
    dataTransfer: text === null ? null : { types: ['text/plain'], getData: () => text, files: [] },
  };
}

describe('moving by drag', () => {
  it('dragging one of three selected files onto a folder moves all three, once each', async () => {
    const { wrapper, repo, notice, browse } = await library({
      folders: [{ id: 'f1', name: 'Фото', parentId: null }],
      media: five,
    });
    browse.clickFile('a', {});
    browse.clickFile('c', { shiftKey: true });
    const data = browse.dragStart('b');
    await wrapper.find('[data-testid="mlib-folder"]').trigger('drop', dropEvent(data));
    await flushPromises();
    expect(vi.mocked(repo.moveMedia).mock.calls).toEqual([
      ['a', 'f1'],
      ['b', 'f1'],
      ['c', 'f1'],
    ]);
    expect(notice()).toBe('Перемещено файлов: 3');
    expect(browse.selectedCount).toBe(0);
    expect(browse.listed.map((entry) => entry.id)).toEqual(['d', 'e']);
  });

  it.each([
    ['a folder onto a folder', 'f2', []],
    ['an id that is no media', 'nothing', []],
    ['an empty text', '', []],
    ['a file to the root', 'x', [['x', null]]],
  ])('%s', async (_name, data, calls) => {
    const { wrapper, repo } = await library({
      folders: [
        { id: 'f1', name: 'Фото', parentId: null },
        { id: 'f2', name: 'Видео', parentId: null },
      ],
      media: [item('x', { folderId: 'f1' })],
    });
    await wrapper.find('[data-testid="mlib-root"]').trigger('drop', dropEvent(data));
    await flushPromises();
    expect(vi.mocked(repo.moveMedia).mock.calls).toEqual(calls);
  });

  it('a repository that fails stops the move where it failed, says why and reloads nothing', async () => {
    const { wrapper, repo, onChange, notice, browse } = await library({
      folders: [{ id: 'f1', name: 'Фото', parentId: null }],
      media: five,
    });
    vi.mocked(repo.moveMedia)
      .mockImplementationOnce(async () => {})
      .mockRejectedValueOnce(new Error('Изменение медиатеки не сохранено: диск полон'));
    browse.selectAll(true);
    await wrapper.find('[data-testid="mlib-folder"]').trigger('drop', dropEvent(browse.dragStart('a')));
    await flushPromises();
    expect(repo.moveMedia).toHaveBeenCalledTimes(2);
    expect(notice()).toBe('Изменение медиатеки не сохранено: диск полон');
    expect(onChange).not.toHaveBeenCalled();
    expect(browse.listed).toHaveLength(5);
  });

  it('a drop without drag data moves the remembered dragged file', async () => {
    const { wrapper, repo, browse } = await library({
      folders: [{ id: 'f1', name: 'Фото', parentId: null }],
      media: five,
    });
    browse.dragStart('d');
    await wrapper.find('[data-testid="mlib-folder"]').trigger('drop', dropEvent(null));
    await flushPromises();
    expect(vi.mocked(repo.moveMedia).mock.calls).toEqual([['d', 'f1']]);
  });
});

describe('deleting one entry', () => {
  it.each([
    [true, 'Папка удалена', 1],
    [false, undefined, 0],
  ])('a folder with files, answered %s', async (answer, text, deletes) => {
    const { lib, askConfirm, repo, browse } = await library({
      answer,
      folders: [{ id: 'f1', name: 'Фото', parentId: null }],
      media: [item('a', { folderId: 'f1' })],
    });
    await lib.deleteFolder(lib.folders[0]!);
    expect(askConfirm).toHaveBeenCalledWith('Удалить папку «Фото»?\nСодержимое папки переместится в корень.', {
      okLabel: 'Удалить',
      danger: true,
    });
    expect(repo.deleteFolder).toHaveBeenCalledTimes(deletes);
    expect(lib.notice ?? undefined).toBe(text);
    if (answer) expect(browse.listed.map((entry) => entry.id)).toEqual(['a']);
  });

  it('a file goes with its thumbnail', async () => {
    const { lib, services, notice, wrapper } = await library({ media: five });
    await wrapper.findAll('[data-testid="mlib-delete"]')[0]!.trigger('click');
    await flushPromises();
    expect(services.thumbnails.deleteThumb).toHaveBeenCalledWith(expect.objectContaining({ id: 'a' }));
    expect(notice()).toBe('Файл удалён');
    expect(lib.media.map((entry) => entry.id)).toEqual(['b', 'c', 'd', 'e']);
  });
});

const file = (name: string, type = '') => new File(['data'], name, { type });

describe('import', () => {
  it.each([
    [[file('фото.png'), file('clip.MP4', 'video/mp4')], 'Импортировано файлов: 2', 2],
    [
      [file('фото.png'), file('notes.xyz'), file('page.html', 'text/html')],
      'Импортировано файлов: 1 (пропущено: 2)',
      1,
    ],
    [[file('notes.xyz')], 'Нет поддерживаемых файлов (пропущено: 1)', 0],
  ])('dropped files %#', async (files, text, imported) => {
    const { wrapper, repo, notice, onChange, lib } = await library();
    await wrapper
      .find('[data-testid="media-library"]')
      .trigger('drop', { dataTransfer: { types: ['Files'], files, getData: () => '' } });
    await flushPromises();
    expect(notice()).toBe(text);
    expect(repo.importFile).toHaveBeenCalledTimes(imported);
    expect(onChange).toHaveBeenCalledTimes(imported ? 1 : 0);
    expect(lib.media.every((entry) => /^(image|video|audio)\//.test(entry.mime))).toBe(true);
  });

  it('the page input imports into the open folder under the name without extension, then clears itself', async () => {
    const { wrapper, repo, browse } = await library({ folders: [{ id: 'f1', name: 'Фото', parentId: null }] });
    browse.openFolder('f1');
    const input = wrapper.find('[data-testid="mlib-file-input"]');
    Object.defineProperty(input.element, 'files', {
      value: [file('Свадьба.final.jpg', 'image/jpeg')],
      configurable: true,
    });
    await input.trigger('change');
    await flushPromises();
    expect(repo.importFile).toHaveBeenCalledWith(
      'Свадьба.final.jpg',
      expect.objectContaining({ title: 'Свадьба.final', folderId: 'f1' }),
    );
    expect((input.element as HTMLInputElement).value).toBe('');
  });

  it('the host dialog imports each copy and reports a failure without stopping', async () => {
    const pickMediaFiles = vi.fn(async () => ['/home/op/a.png', '/home/op/bad.mp4', '/home/op/c.mp3']);
    const importMedia = vi.fn(async (path: string) => {
      if (path.includes('bad')) throw new Error('Нет места на диске');
      return `/data/media/${path.split('/').pop()}`;
    });
    const fileSize = vi.fn(async (path: string) => (path.endsWith('.png') ? 1536 : undefined));
    const { wrapper, lib, repo } = await library({
      desktopHost: true,
      services: { host: { pickMediaFiles, importMedia }, fileSize },
    });
    const says: (string | null)[] = [];
    watch(
      () => lib.notice,
      (text) => says.push(text),
      { flush: 'sync' },
    );
    await wrapper.find('[data-testid="mlib-import"]').trigger('click');
    await flushPromises();
    expect(says).toEqual(['Не удалось импортировать /home/op/bad.mp4: Нет места на диске', 'Импортировано файлов: 2']);
    expect(repo.importFile).toHaveBeenCalledWith('/data/media/c.mp3', {
      title: 'c',
      folderId: null,
      sizeBytes: undefined,
    });
    expect(lib.busy).toBe(false);
    expect(lib.media.slice(-2).map((entry) => [entry.kind, entry.sizeBytes])).toEqual([
      ['image', 1536],
      ['audio', 0],
    ]);
    expect(sizes(wrapper)).toMatchObject({ a: '1.5 КБ', c: '—' });
  });

  it('a listed host copy recorded without a size shows the size read from disk and keeps its record', async () => {
    const fileSize = vi.fn(async (path: string) => (path === '/data/media/old.mp4' ? 10_240 : undefined));
    const { wrapper, lib, browse } = await library({
      media: [
        item('old', { path: '/data/media/old.mp4', kind: 'video', mime: 'video/mp4', sizeBytes: 0 }),
        item('gone', { path: '/data/media/gone.png', sizeBytes: 0 }),
        item('kept', { path: '/data/media/kept.png', sizeBytes: 512 }),
        item('page', { sizeBytes: 0 }),
        item('demo', { path: 'vid-intro.mp4', kind: 'video', sizeBytes: 0 }),
      ],
      services: { fileSize },
    });
    expect(fileSize.mock.calls).toEqual([['/data/media/gone.png'], ['/data/media/old.mp4']]);
    expect(sizes(wrapper)).toEqual({ old: '10 КБ', gone: '—', kept: '512 Б', page: '—', demo: '—' });
    expect(lib.media.find((entry) => entry.id === 'old')?.sizeBytes).toBe(0);
    await browse.openPreview(lib.media[0]!);
    await flushPromises();
    expect(document.querySelector('.mlib-preview__head small')?.textContent?.trim()).toBe('Видео · 10 КБ');
    await lib.reload();
    expect(fileSize).toHaveBeenCalledTimes(2);
  });
});

describe('thumbnails and notices', () => {
  it('a thumbnail that fails to load is asked once more, then left alone', async () => {
    const { wrapper, thumbnailUrl, services } = await library({ media: [item('a')] });
    expect(thumbnailUrl).toHaveBeenCalledTimes(1);
    await wrapper.find('[data-testid="mlib-thumb"]').trigger('error');
    await flushPromises();
    expect(services.releaseKey).toHaveBeenCalledWith('thumb-a');
    expect(thumbnailUrl).toHaveBeenCalledTimes(2);
    await wrapper.find('[data-testid="mlib-thumb"]').trigger('error');
    await flushPromises();
    expect(thumbnailUrl).toHaveBeenCalledTimes(2);
    expect(wrapper.find('[data-testid="mlib-kind-icon"]').exists()).toBe(true);
  });

  it('a notice lasts 2500 ms and a newer one restarts the time', async () => {
    vi.useFakeTimers();
    const { lib } = await library();
    lib.say('Первое');
    vi.advanceTimersByTime(2000);
    lib.say('Второе');
    vi.advanceTimersByTime(2000);
    expect(lib.notice).toBe('Второе');
    vi.advanceTimersByTime(500);
    expect(lib.notice).toBeNull();
  });

  it('a picture too large to draw is not shown in the preview: the reason stands in its place', async () => {
    const { wrapper, lib, browse, services } = await library({
      media: [item('big', { path: '/data/media/huge.png' }), item('fine', { path: '/data/media/fine.png' })],
    });
    await browse.openPreview(lib.media[0]!);
    await flushPromises();
    expect(document.querySelector('.mlib-preview img')).toBeNull();
    expect(document.querySelector('[data-testid="mlib-preview-refusal"]')?.textContent?.trim()).toBe(TOO_LARGE_20000);
    expect(services.resolveUrl).not.toHaveBeenCalledWith('/data/media/huge.png');
    browse.closePreview();
    await browse.openPreview(lib.media[1]!);
    await flushPromises();
    expect(document.querySelector('.mlib-preview img')?.getAttribute('src')).toBe('http://files//data/media/fine.png');
    expect(document.querySelector('[data-testid="mlib-preview-refusal"]')).toBeNull();
    wrapper.unmount();
  });

  it('a video whose file is gone from disk says so under it, not that a decoder is missing', async () => {
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => new Response(null, { status: 404 })),
    );
    const { wrapper, lib, browse } = await library({
      media: [item('clip', { kind: 'video', mime: 'video/mp4', path: '/data/media/clip.mp4' })],
    });
    await browse.openPreview(lib.media[0]!);
    await flushPromises();
    document.querySelector('.mlib-preview video')!.dispatchEvent(new Event('error'));
    await vi.waitFor(() =>
      expect(document.querySelector('.mlib-preview__hint')?.textContent).toBe('Файл не найден: clip.mp4'),
    );
    vi.unstubAllGlobals();
    wrapper.unmount();
  });

  it('"В программу" closes the preview and hands the item over', async () => {
    const { wrapper, lib, browse } = await library({ media: [item('a', { kind: 'video', mime: 'video/mp4' })] });
    await browse.openPreview(lib.media[0]!);
    await wrapper.find('[data-testid="mlib-use"]').trigger('click');
    expect(browse.previewItem).toBeNull();
    expect(wrapper.emitted('use')?.[0]?.[0]).toMatchObject({ id: 'a' });
  });
});
