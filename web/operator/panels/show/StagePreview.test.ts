// @vitest-environment happy-dom
import { flushPromises, mount } from '@vue/test-utils';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { Block, Show } from '../../../core/show/model';
import { stageFeatureSteps } from '../../features';
import { useEmergencyStore } from '../../stores/emergency';
import { useProgramStore } from '../../stores/program';
import { PROGRAM_KEY } from '../../stores/program-storage';
import { POSITION_HELD_TITLE, useStagePositionStore } from '../../stores/stage-position';
import { fakeConsole } from '../../testing/fake-console';
import StagePreview from './StagePreview.vue';
import { stopAllPreviews } from './preview-stoppers';
import { recordMadeElements } from '../../../core/testing/made-elements';
import type { MediaItem } from '../../../core/media/media-types';
import { TOO_LARGE_20000, pngHeader } from '../../../core/media/testing/picture-headers';
import { memoryRepositories } from '../../../core/repos/testing/memory-ports';
import { imageGuard } from '../../../core/media/image-guard';

const blocks: Block[] = [
  { type: 'splash', id: 's', title: 'Привет', color: '#123456', imageId: 'not-in-list' },
  { type: 'video', id: 'v', title: 'Клип', mediaId: 'vid-intro' },
  { type: 'music', id: 'm', title: 'Песня', mediaId: 'aud-bg' },
  { type: 'game', id: 'g', title: 'Квиз', gameId: 'quiz' },
  { type: 'chat', id: 'c', title: 'Чат', chatSessionId: 42, publicCode: 'X' },
  { type: 'pause', id: 'p', label: 'Перерыв' },
];
const show: Show = { id: 'show-p', title: 'Превью', version: 1, blocks };

async function preview(
  options: { musicPlaying?: boolean; program?: Show; recoveredFrom?: string; media?: MediaItem[] } = {},
) {
  const fake = fakeConsole({
    recoveredFrom: options.recoveredFrom,
    repos: options.media ? memoryRepositories({ media: options.media, folders: [] }) : undefined,
    storage: { [PROGRAM_KEY]: JSON.stringify(options.program ?? show) },
    steps: { ...stageFeatureSteps(), musicPlaying: () => options.musicPlaying ?? false },
  });
  const program = useProgramStore();
  await program.refreshOperatorData();
  const wrapper = mount(StagePreview, { global: { plugins: [fake.pinia] } });
  await flushPromises();
  const text = () => wrapper.text().replace(/\s+/g, ' ');
  return { ...fake, program, emergency: useEmergencyStore(), wrapper, text };
}

/** Whether `el` starts again from its beginning when it ends. */
function startsAgainAtItsEnd(el: HTMLMediaElement): boolean {
  const play = vi.spyOn(el, 'play').mockResolvedValue(undefined);
  el.currentTime = 3;
  el.dispatchEvent(new Event('ended'));
  return el.currentTime === 0 && play.mock.calls.length === 1;
}

afterEach(() => {
  vi.restoreAllMocks();
  document.body.innerHTML = '';
});

describe('the stage preview', () => {
  test('with nothing chosen asks for a block', async () => {
    const { wrapper } = await preview();
    expect(wrapper.get('[data-testid="preview-idle"]').text()).toBe(
      'Сцена не запущенаВыберите блок в программе или нажмите «Запуск».',
    );
  });

  test.each([
    [0, ['Привет']],
    [3, ['Квиз', 'Игра · quiz', 'Предпросмотр со звуком']],
    [4, ['Чат · сессия #42', 'Требует интернет. QR-приглашение появится на сцене.']],
    [5, ['Перерыв', 'Пауза']],
  ])('block %i shows its texts', async (index, texts) => {
    const { program, text } = await preview();
    program.previewStep(index);
    await flushPromises();
    for (const piece of texts) expect(text()).toContain(piece);
  });

  test.each([
    [-1, ['Сцена не запущена']],
    [0, ['Привет']],
    [1, ['Клип', '(звук включён)']],
    [3, ['Квиз', 'Игра · quiz']],
    [4, ['Чат · сессия #42']],
    [5, ['Перерыв', 'Пауза']],
  ])('while the stage reports an error, block %i gives its captions %j way to it', async (index, captions) => {
    const { program, text } = await preview();
    if (index >= 0) program.previewStep(index);
    await flushPromises();
    for (const caption of captions) expect(text()).toContain(caption);
    program.phase = 'fallback';
    await flushPromises();
    for (const caption of captions) expect(text()).not.toContain(caption);
    expect(text()).toContain('Ошибка сцены — открыть журнал');
  });

  test('a splash whose picture is not in the media list shows its colour', async () => {
    const { program, wrapper } = await preview();
    program.previewStep(0);
    await flushPromises();
    expect(wrapper.get('.stage-preview__splash').attributes('style')).toContain('background: #123456');
  });

  describe('pictures', () => {
    const picture = (id: string, path: string): MediaItem => ({
      id,
      title: id,
      path,
      kind: 'image',
      mime: 'image/png',
      sizeBytes: 0,
      folderId: null,
      importedAt: '2026-03-01T10:00:00.000Z',
    });
    const headers: Record<string, Uint8Array> = {
      '/data/media/huge.png': pngHeader(20000, 20000),
      '/data/media/hall.png': pngHeader(1920, 1080),
    };
    // The host's file server, as far as a picture's header goes.
    beforeEach(() =>
      vi.stubGlobal(
        'fetch',
        vi.fn(async (url: string) => new Response(headers[url]?.slice() ?? null, { status: headers[url] ? 206 : 404 })),
      ),
    );
    afterEach(() => vi.unstubAllGlobals());
    const media = [picture('big', '/data/media/huge.png'), picture('hall', '/data/media/hall.png')];
    const splashes: Show = {
      ...show,
      blocks: [
        { type: 'splash', id: 'a', title: 'Огромное', color: '#123456', imageId: 'big' },
        { type: 'splash', id: 'b', title: 'Зал', color: '#123456', imageId: 'hall' },
      ],
    };

    test('a splash whose picture is too large to draw shows its colour and why, never the picture', async () => {
      const { program, wrapper } = await preview({ program: splashes, media });
      program.previewStep(0);
      await vi.waitFor(() => expect(wrapper.find('[data-testid="preview-refusal"]').exists()).toBe(true));
      expect(wrapper.get('[data-testid="preview-refusal"]').text()).toBe(TOO_LARGE_20000);
      expect(wrapper.get('.stage-preview__splash').attributes('style')).toContain('background: #123456');
      expect(wrapper.html()).not.toContain('huge.png');
      program.previewStep(1);
      await vi.waitFor(() =>
        expect(wrapper.get('.stage-preview__splash').attributes('style')).toContain('/data/media/hall.png'),
      );
      expect(wrapper.find('[data-testid="preview-refusal"]').exists()).toBe(false);
    });

    test('an emergency splash whose picture is too large to draw is previewed without it', async () => {
      const { emergency, program, wrapper } = await preview({ program: splashes, media });
      Object.assign(emergency.emergencyCfg, { kind: 'image', mediaId: 'big', title: 'Пауза' });
      program.overlay = 'emergency';
      await flushPromises();
      await imageGuard().check('/data/media/huge.png');
      await flushPromises();
      expect(wrapper.find('[data-testid="preview-emergency"] img').exists()).toBe(false);
      expect(wrapper.get('[data-testid="preview-emergency"]').text()).toContain('Пауза');
      Object.assign(emergency.emergencyCfg, { mediaId: 'hall' });
      await vi.waitFor(() => expect(wrapper.find('[data-testid="preview-emergency"] img').exists()).toBe(true));
    });
  });

  test('a video whose file is gone from disk says so under it, and the next block clears it', async () => {
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => new Response(null, { status: 404 })),
    );
    const { program, wrapper } = await preview();
    program.previewStep(1);
    await flushPromises();
    await wrapper.get('[data-testid="preview-video"]').trigger('error');
    await vi.waitFor(() =>
      expect(wrapper.find('[data-testid="preview-video-problem"]').text()).toBe('Файл не найден: vid-intro.mp4'),
    );
    program.previewStep(2);
    await flushPromises();
    expect(wrapper.find('[data-testid="preview-video-problem"]').exists()).toBe(false);
    vi.unstubAllGlobals();
  });

  test('while the show runs every preview is muted and says so; stopped, it plays with sound', async () => {
    const { program, wrapper } = await preview();
    program.previewStep(1);
    await flushPromises();
    const video = () => wrapper.get<HTMLVideoElement>('[data-testid="preview-video"]').element;
    expect(wrapper.get('[data-testid="preview-tag"]').text()).toBe('Предпросмотр · звук включён');
    expect([video().muted, startsAgainAtItsEnd(video())]).toEqual([false, false]);
    expect(wrapper.text()).toContain('(звук включён)');
    expect(video().getAttribute('src')).toBe('/media/vid-intro.mp4');
    await program.goToStep(5);
    expect(program.showRunning).toBe(true);
    program.previewStep(1);
    await flushPromises();
    expect(wrapper.get('[data-testid="preview-tag"]').text()).toBe('Предпросмотр · звук выключен');
    expect(video().muted).toBe(true);
    expect(wrapper.text()).toContain('(звук выключен — показ идёт)');
  });

  test('a music block without a loop setting loops', async () => {
    const { program, wrapper } = await preview();
    program.previewStep(2);
    await flushPromises();
    expect(startsAgainAtItsEnd(wrapper.get<HTMLAudioElement>('[data-testid="preview-audio"]').element)).toBe(true);
  });

  test('changing the previewed block stops, rewinds and empties the previous player; any stop of all previews stops it', async () => {
    const { program, wrapper } = await preview();
    program.previewStep(1);
    await flushPromises();
    const video = wrapper.get<HTMLVideoElement>('[data-testid="preview-video"]').element;
    const pause = vi.spyOn(video, 'pause');
    stopAllPreviews();
    expect(pause).toHaveBeenCalledTimes(1);
    program.previewStep(2);
    await flushPromises();
    expect(pause).toHaveBeenCalledTimes(4);
    expect(video.getAttribute('src')).toBeNull();
    wrapper.unmount();
    stopAllPreviews();
    expect(pause).toHaveBeenCalledTimes(4);
  });

  test('previewing every kind of block again and again keeps the pixels and files of none it left', async () => {
    const made = recordMadeElements(['canvas', 'video', 'audio'], { width: 640, height: 360 });
    vi.spyOn(document, 'hasFocus').mockReturnValue(true);
    const visualizer = { type: 'visualizer', id: 'z', title: 'Танцпол', preset: 'bars' } as Block;
    const av = { type: 'av', id: 'a', title: 'Песня', audioId: 'aud-bg', videoId: 'vid-intro' } as Block;
    const { program } = await preview({ program: { ...show, blocks: [...blocks, visualizer, av] } });
    const rounds = 4;
    for (let k = 0; k < rounds; k += 1) {
      for (let n = 0; n < blocks.length + 2; n += 1) {
        const before = made.canvas!.length;
        program.previewStep(n);
        await flushPromises();
        // A visualizer makes its layers as it draws its first frame.
        if (n === blocks.length) await vi.waitFor(() => expect(made.canvas!.length).toBeGreaterThanOrEqual(before + 3));
      }
    }
    program.previewStep(5);
    await flushPromises();
    expect(made.canvas!.length).toBeGreaterThanOrEqual(rounds * 3);
    expect((made.canvas as HTMLCanvasElement[]).filter((canvas) => canvas.width * canvas.height > 0)).toEqual([]);
    expect([...made.video!, ...made.audio!].filter((player) => player.hasAttribute('src'))).toEqual([]);
  });

  test.each([
    [false, 'DJ-канал не затронут — его можно включить как фоновую паузу.'],
    [true, 'DJ-музыка продолжает играть.'],
  ])('the emergency layer, music playing %s', async (musicPlaying, musicLine) => {
    const { emergency, wrapper, text } = await preview({ musicPlaying });
    emergency.emergencyCfg.subtitle = '   ';
    await emergency.applyEmergencySplash();
    await flushPromises();
    const layer = wrapper.get('[data-testid="preview-emergency"]').text().replace(/\s+/g, ' ');
    expect(layer).toContain('Аварийная заставка на сцене');
    expect(layer).toContain('Техническая пауза');
    expect(wrapper.find('[data-testid="preview-emergency"] hr').exists()).toBe(false);
    expect(layer).toContain(musicLine);
    expect(wrapper.get('[data-testid="preview-no-block"]').text()).toBe(
      'Активного блока нет. Выберите блок в программе — иначе экран останется закрытым.',
    );
    expect(text()).not.toContain('Сцена погашена');
  });

  test('the black layer, and the stage error under it', async () => {
    const { program, wrapper } = await preview();
    program.phase = 'fallback';
    await program.dispatchCommand('blackScreen');
    program.phase = 'fallback';
    await flushPromises();
    expect(wrapper.get('[data-testid="preview-black"]').text()).toContain('Сцена погашена');
    expect(wrapper.get('[data-testid="preview-fallback"]').text()).toContain('Ошибка сцены —');
    expect(wrapper.get('[data-testid="preview-area"]').classes()).toContain('fallback');
  });

  test.each([
    ['black screen', 'preview-resume-black'],
    ['emergency splash', 'preview-resume'],
  ] as const)('under the %s put up before the stage said what it shows, the way back waits', async (cover, id) => {
    const { program, emergency, wrapper } = await preview({ recoveredFrom: 'crashed' });
    await (cover === 'black screen' ? program.dispatchCommand('blackScreen') : emergency.applyEmergencySplash());
    await flushPromises();
    const way = () => wrapper.get(`[data-testid="${id}"]`);
    expect([way().attributes('disabled'), way().attributes('title')]).toEqual(['', POSITION_HELD_TITLE]);
    useStagePositionStore().forgo();
    await flushPromises();
    expect(way().attributes('disabled')).toBeUndefined();
    expect(way().attributes('title')).not.toBe(POSITION_HELD_TITLE);
  });
});
