import { describe, expect, test } from 'vitest';
import { fakeGameHost, memoryRepositories } from './testing/memory-ports';

const ids = (list: { id: string }[]) => list.map((entry) => entry.id);

describe('a fresh profile', () => {
  test('lists the demo show, the two demo items and the folder "Демо"', async () => {
    const repos = memoryRepositories();
    const [show, ...others] = await repos.shows.listShows();
    expect(others).toEqual([]);
    expect(show).toMatchObject({
      id: 'show-demo',
      title: 'Демонстрационное шоу',
      version: 1,
      defaults: { transitionDurationMs: 400 },
    });
    expect(show!.blocks).toEqual([
      { type: 'splash', id: 's1', title: 'Открывающая заставка', color: '#1e3a8a' },
      { type: 'video', id: 's2', title: 'Вступительное видео', mediaId: 'vid-intro' },
      { type: 'splash', id: 's4', title: 'Финальная заставка', color: '#14532d' },
    ]);
    expect((await repos.media.listMedia()).map((item) => [item.id, item.path])).toEqual([
      ['vid-intro', 'vid-intro.mp4'],
      ['aud-bg', 'aud-bg.mp3'],
    ]);
    expect(await repos.media.listFolders()).toEqual([{ id: 'f-demo', name: 'Демо', parentId: null }]);
  });
});

describe('shows', () => {
  test('are copies both ways, extra fields kept', async () => {
    const repos = memoryRepositories();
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
    expect(await repos.shows.getShow('show-demo')).toBeUndefined();
  });

  test('two sets share nothing', async () => {
    await memoryRepositories().shows.deleteShow('show-demo');
    expect(ids(await memoryRepositories().shows.listShows())).toEqual(['show-demo']);
  });
});

describe('games', () => {
  const hostGame = { game_id: 'g.quiz', package_version: '1.2.0', package_path: '/g/g.quiz/1.2.0', title: 'Квиз' };

  test('lists the games installed here first, then the host list without repeats', async () => {
    const repos = memoryRepositories(
      null,
      fakeGameHost([hostGame, { ...hostGame, game_id: 'g.fresh', title: 'Свежая' }]),
    );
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
    const repos = memoryRepositories(null, host);
    await repos.games.installFromTvpk('/p/g.local.tvpk');
    host.listFails = true;
    expect((await repos.games.listInstalled()).map((g) => g.gameId)).toEqual(['g.local']);
    host.listFails = false;
    host.desktop = false;
    expect((await repos.games.listInstalled()).map((g) => g.gameId)).toEqual(['g.local']);
  });

  test('uninstall goes through the host and forgets the entry', async () => {
    const repos = memoryRepositories();
    await repos.games.installFromTvpk('/p/g.local.tvpk');
    await repos.games.uninstall('g.local');
    expect(await repos.games.listInstalled()).toEqual([]);
  });

  test('a failed host installation reaches the caller', async () => {
    const host = fakeGameHost();
    host.installGame = () => Promise.reject(new Error('Подпись пакета недействительна'));
    await expect(memoryRepositories(null, host).games.installFromTvpk('/p/x.tvpk')).rejects.toThrow(
      'Подпись пакета недействительна',
    );
  });
});
