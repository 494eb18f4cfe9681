// @vitest-environment happy-dom
import { flushPromises, mount } from '@vue/test-utils';
import { afterEach, describe, expect, test, vi } from 'vitest';
import { TOO_LARGE_20000, pngHeader } from '../../../core/media/testing/picture-headers';
import type { Block } from '../../../core/show/model';
import ProgramBuilder from './ProgramBuilder.vue';

const blocks: Block[] = [
  { type: 'music', id: 'm', title: 'Трек', mediaId: 'aud-bg' },
  { type: 'video', id: 'v', title: 'Видео', mediaId: 'vid-intro' },
  { type: 'av', id: 'a', title: 'Клип', audioId: '', videoId: '', loop: true },
  { type: 'pause', id: 'p', label: 'Пауза' },
];

function builder(props: Record<string, unknown> = {}) {
  return mount(ProgramBuilder, {
    props: {
      blocks,
      currentIndex: -1,
      selectedIndex: -1,
      draft: null,
      tipsOpen: false,
      dirty: false,
      tip: '',
      visualizerColors: ['#8b7bff', '#5b8cff', '#3ee0a1'],
      visualizerPresetHint: '',
      preflightResult: null,
      mediaItems: [{ id: 'aud-bg', title: 'Фоновая музыка', kind: 'audio', path: 'aud-bg.mp3' }],
      availableGames: [],
      mediaPathById: { 'aud-bg': 'aud-bg.mp3' },
      fileInputId: 'show-file-input',
      gameEditor: null,
      gameSummary: '',
      draftTitle: '',
      programTitle: 'Вечер',
      ...props,
    },
  });
}

const rows = (wrapper: ReturnType<typeof builder>) => wrapper.findAll('[data-testid="builder-row"]');

describe("the builder's block list", () => {
  test('a second line names the type where the label differs and marks what loops as the stage plays it', () => {
    expect(rows(builder()).map((row) => (row.find('small').exists() ? row.find('small').text() : ''))).toEqual([
      'Музыка · по кругу',
      '',
      'Аудио+Видео · по кругу',
      '',
    ]);
  });

  test('the first row cannot move up, the last cannot move down; a single block cannot be removed', () => {
    const wrapper = builder();
    const disabled = (row: number, title: string) =>
      rows(wrapper)[row]!.get(`[title="${title}"]`).attributes('disabled') !== undefined;
    expect([
      disabled(0, 'Переместить выше'),
      disabled(0, 'Переместить ниже'),
      disabled(3, 'Переместить ниже'),
      disabled(3, 'Удалить блок'),
    ]).toEqual([true, false, true, false]);
    expect(
      rows(builder({ blocks: [blocks[3]] }))[0]!
        .get('[title="Удалить блок"]')
        .attributes('disabled'),
    ).toBeDefined();
  });

  test('the row tools emit their moves without selecting the row', async () => {
    const wrapper = builder();
    await rows(wrapper)[1]!.get('[title="Переместить выше"]').trigger('click');
    await rows(wrapper)[1]!.get('[title="Удалить блок"]').trigger('click');
    await rows(wrapper)[2]!.trigger('click');
    expect(wrapper.emitted('move-step')).toEqual([[1, 0]]);
    expect(wrapper.emitted('remove-step')).toEqual([[1]]);
    expect(wrapper.emitted('select')).toEqual([[2]]);
  });

  test('a new draft adds its own last row; an empty program without one says so', () => {
    const draft = { type: 'pause', id: 'n', label: 'Перерыв' };
    expect(builder({ draft }).get('[data-testid="builder-new-row"]').text()).toContain('Новый блок — ещё не добавлен');
    expect(builder({ blocks: [] }).text()).toContain('Пока пусто. Добавьте первый блок — он появится здесь.');
    expect(builder({ blocks: [], draft }).text()).not.toContain('Пока пусто');
  });
});

describe("the builder's header, tips and check result", () => {
  test.each([
    [{ ok: true, warnings: ['w1'], errors: [] }, 'Всё готово к показу', ['⚠ w1']],
    [{ ok: false, warnings: ['w1'], errors: ['e1', 'e2'] }, 'Нужно поправить', ['⚠ w1', '✖ e1', '✖ e2']],
  ])('a check result %j is headed %j', (preflightResult, heading, lines) => {
    const box = builder({ preflightResult }).get('[data-testid="preflight-result"]');
    expect(box.get('strong').text()).toBe(heading);
    expect(box.findAll('div').map((line) => line.text())).toEqual(lines);
  });

  test('the tips show only while open, and "Понятно" dismisses them', async () => {
    expect(builder().find('[data-testid="builder-tips"]').exists()).toBe(false);
    const wrapper = builder({ tipsOpen: true });
    await wrapper.get('[data-testid="builder-tips"] button').trigger('click');
    expect(wrapper.emitted('dismiss-tips')).toHaveLength(1);
  });

  test('Enter and leaving the title field both rename', async () => {
    const wrapper = builder();
    const title = wrapper.get('[data-testid="program-title"]');
    await title.setValue('Новое');
    await title.trigger('keyup.enter');
    await title.trigger('blur');
    expect(wrapper.emitted('update:programTitle')).toEqual([['Новое']]);
    expect(wrapper.emitted('rename-program')).toHaveLength(2);
  });

  test('the backdrop itself asks to close; a click inside the dialog does not', async () => {
    const wrapper = builder();
    await wrapper.get('.builder').trigger('click');
    expect(wrapper.emitted('close-request')).toBeUndefined();
    await wrapper.get('[data-testid="program-builder"]').trigger('click');
    expect(wrapper.emitted('close-request')).toHaveLength(1);
  });
});

describe("the builder's settings and preview", () => {
  test.each([
    [-1, false, 'Добавить в программу', '✓ Все изменения сохранены'],
    [0, true, 'Сохранить блок', '● Есть несохранённые изменения'],
  ])('selected %i, dirty %s: the footer reads %j and %j', (selectedIndex, dirty, button, state) => {
    const wrapper = builder({ selectedIndex, dirty, draft: blocks[0] });
    expect(wrapper.get('[data-testid="apply-draft"]').text()).toBe(button);
    expect(wrapper.get('[data-testid="draft-state"]').text()).toBe(state);
  });

  test.each([
    [blocks[0], ['Фоновая музыка', 'Музыка · на экране чёрный фон']],
    [{ type: 'music', id: 'x', title: 't', mediaId: 'gone' }, ['gone']],
    [{ type: 'game', id: 'g', title: 't', gameId: '' }, ['Игра не выбрана', 'Игра · зрители подключаются по коду']],
    [
      { type: 'chat', id: 'c', title: 't', chatSessionId: 0, publicCode: '' },
      ['Чат зрителей', 'Сессия #— · нужен интернет'],
    ],
    [{ type: 'chat', id: 'c', title: 't', chatSessionId: 12, publicCode: '' }, ['Сессия #12 · нужен интернет']],
    [{ type: 'pause', id: 'p', label: '' }, ['Пауза', 'Экран сцены остаётся спокойным']],
    [{ type: 'video', id: 'v', title: 't', mediaId: '' }, ['Выберите видео в настройках справа', 'Файл не выбран']],
    [null, ['Здесь появится блок', 'Сначала выберите или добавьте блок.']],
    [{ type: 'video', id: 'v', title: 't', mediaId: 'constructor' }, ['constructor']],
    [{ type: 'splash', id: 's', title: 'Заставка', color: '#000', imageId: 'toString' }, ['Заставка']],
  ])('the preview of %j shows %j', (draft, texts) => {
    const preview = builder({ draft }).get('[data-testid="builder-preview"]').text();
    for (const text of texts) expect(preview).toContain(text);
  });

  describe('a splash picture', () => {
    const headers: Record<string, Uint8Array> = {
      '/data/media/huge-hall.png': pngHeader(20000, 20000),
      '/data/media/hall.png': pngHeader(1920, 1080),
    };
    afterEach(() => vi.unstubAllGlobals());

    test.each([
      ['too large to draw', '/data/media/huge-hall.png', TOO_LARGE_20000],
      ['within the limit', '/data/media/hall.png', null],
    ])('%s is drawn only when its header allows it, and the refusal says why', async (_name, path, refusal) => {
      vi.stubGlobal(
        'fetch',
        vi.fn(async (url: string) => new Response(headers[url]?.slice() ?? null, { status: headers[url] ? 206 : 404 })),
      );
      const draft = { type: 'splash', id: 's', title: 'Зал', color: '#224466', imageId: 'img' };
      const wrapper = builder({ draft, mediaPathById: { img: path } });
      await vi.waitFor(async () => {
        await flushPromises();
        const style = wrapper.get('[data-testid="builder-preview"] .splash').attributes('style') ?? '';
        expect(style.includes(path)).toBe(refusal === null);
        expect(wrapper.find('[data-testid="builder-refusal"]').exists()).toBe(refusal !== null);
      });
      if (refusal !== null) expect(wrapper.get('[data-testid="builder-refusal"]').text()).toBe(refusal);
      wrapper.unmount();
    });
  });

  test.each<[Block, string]>([
    [
      { type: 'splash', id: 's', title: 'Открытие', color: '#000' },
      'Это заголовок заставки: зрители увидят его на сцене крупно по центру.',
    ],
    [blocks[1], 'Видно только вам в программе. На сцене название не показывается.'],
    [blocks[3], 'Видно только вам в программе. На сцене название не показывается.'],
  ])('the help under the title of %j reads %j', (draft, help) => {
    expect(builder({ draft }).get('[data-testid="draft-title-help"]').text()).toBe(help);
  });

  test.each([
    ['12', 12],
    ['', 0],
    ['-3', 0],
  ])('the chat session field %j stores the number %i', async (typed, stored) => {
    const draft = { type: 'chat', id: 'c', title: 't', chatSessionId: 5, publicCode: '' };
    await builder({ draft }).get('[data-testid="chat-session"]').setValue(typed);
    expect(draft.chatSessionId).toBe(stored);
  });

  test('a game without an editor shows a disabled "Редактор недоступен"', () => {
    const draft = { type: 'game', id: 'g', title: 't', gameId: 'x' };
    const button = builder({ draft, gameEditor: { hasEditor: false, entry: '', title: 'Настроить игру' } })
      .get('[data-testid="builder-settings"]')
      .findAll('button')
      .find((candidate) => candidate.text() === 'Редактор недоступен');
    expect(button?.attributes('disabled')).toBeDefined();
  });
});
