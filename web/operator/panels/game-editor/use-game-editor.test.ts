// @vitest-environment happy-dom
import { flushPromises } from '@vue/test-utils';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { effectScope, nextTick, ref, shallowRef } from 'vue';
import { useGameEditor } from './use-game-editor';

const MANIFEST = { id: 'quiz', editor: { entry: 'editor/index.html', title: 'Вопросы' } };

const onTestServer = (gameId: string, path: string): string | null => `http://games.test/g/${gameId}/${path}`;

function setUp(manifest: unknown = MANIFEST, answer = true, fileUrl = onTestServer) {
  const editorWindow = { postMessage: vi.fn() };
  const otherWindow = { postMessage: vi.fn() };
  const open = ref(false);
  const saved: unknown[][] = [];
  const closed = vi.fn();
  const askConfirm = vi.fn(async () => answer);
  const scope = effectScope();
  const editor = scope.run(() =>
    useGameEditor({
      open,
      gameId: ref('quiz'),
      config: ref({ title: 'Старое' }),
      frame: shallowRef({ contentWindow: editorWindow } as unknown as HTMLIFrameElement),
      askConfirm,
      onSaved: (...args) => void saved.push(args),
      onClose: closed,
      fetchManifest: async () => manifest,
      fileUrl: async (gameId, path) => fileUrl(gameId, path),
    }),
  )!;
  const send = (data: unknown, source: unknown = editorWindow) =>
    window.dispatchEvent(new MessageEvent('message', { data, source: source as Window }));
  const inits = () => editorWindow.postMessage.mock.calls.filter(([message]) => message.type === 'editorInit');
  return { editor, open, saved, closed, askConfirm, send, inits, otherWindow, scope };
}

async function opened(setup: ReturnType<typeof setUp>) {
  setup.open.value = true;
  await nextTick();
  await flushPromises();
  return setup;
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('the editor handshake', () => {
  test('loads the editor page and answers each ready with an init', async () => {
    const { editor, send, inits } = await opened(setUp());
    expect(editor.frameSrc.value).toBe('http://games.test/g/quiz/editor/index.html');
    send({ type: 'editorReady' });
    send({ type: 'editorReady' });
    expect(inits()).toHaveLength(2);
    expect(inits()[0]).toEqual([
      { type: 'editorInit', payload: { gameId: 'quiz', config: { title: 'Старое' }, locale: 'ru' } },
      '*',
    ]);
  });

  test('a silent editor gets one init 1.5 s after its frame loaded', async () => {
    const { editor, inits } = await opened(setUp());
    editor.onFrameLoad();
    vi.advanceTimersByTime(1499);
    expect(inits()).toHaveLength(0);
    vi.advanceTimersByTime(1);
    vi.advanceTimersByTime(5000);
    expect(inits()).toHaveLength(1);
  });

  test('no late init after a ready, or after the dialog closed', async () => {
    const setup = await opened(setUp());
    setup.editor.onFrameLoad();
    setup.send({ type: 'editorReady' });
    vi.advanceTimersByTime(1500);
    expect(setup.inits()).toHaveLength(1);
    setup.open.value = false;
    await nextTick();
    setup.editor.onFrameLoad();
    vi.advanceTimersByTime(1500);
    expect(setup.inits()).toHaveLength(1);
  });

  test.each<[string, unknown, unknown]>([
    ['another frame', { type: 'editorSave', payload: { config: {} } }, 'other'],
    ['the page itself', { type: 'editorSave', payload: { config: {} } }, 'page'],
    ['data without a type', { payload: { config: {} } }, 'editor'],
    ['an unknown type', { type: 'editorExplode' }, 'editor'],
  ])('a message from %s is ignored', async (_, data, from) => {
    const setup = await opened(setUp());
    const source = from === 'other' ? setup.otherWindow : from === 'page' ? window : undefined;
    setup.send(data, source);
    expect(setup.saved).toEqual([]);
    expect(setup.closed).not.toHaveBeenCalled();
  });
});

describe('saving and closing', () => {
  test('a valid save emits the configuration and the summary and closes', async () => {
    const { send, saved, closed } = await opened(setUp());
    send({ type: 'editorSave', payload: { config: { title: 'Финал' }, summary: '10 вопросов' } });
    expect(saved).toEqual([[{ title: 'Финал' }, '10 вопросов']]);
    expect(closed).toHaveBeenCalledOnce();
  });

  test('a refused save stays open and says why', async () => {
    const { editor, send, saved, closed } = await opened(setUp());
    send({ type: 'editorSave', payload: { config: [1] } });
    expect(editor.refusal.value).toBe('Редактор вернул настройку неверного формата.');
    expect([saved, closed.mock.calls.length]).toEqual([[], 0]);
  });

  test('unsaved changes ask first; a no keeps the editor', async () => {
    const { editor, send, askConfirm, closed } = await opened(setUp(MANIFEST, false));
    send({ type: 'editorDirty', payload: { dirty: true } });
    send({ type: 'editorCancel' });
    await flushPromises();
    expect(askConfirm).toHaveBeenCalledWith('В настройках есть несохранённые изменения. Закрыть без сохранения?', {
      okLabel: 'Закрыть без сохранения',
      danger: true,
    });
    expect(closed).not.toHaveBeenCalled();
    expect(editor.dirty.value).toBe(true);
  });

  test.each<[string, unknown, string]>([
    [
      'a manifest without an editor',
      { id: 'quiz' },
      'В этой версии игры нет редактора. Обновите игру в разделе «Игры».',
    ],
    ['no manifest', null, 'Не удалось прочитать настройки игры. Проверьте, что игра установлена.'],
  ])('%s is an error state', async (_, manifest, text) => {
    const { editor } = await opened(setUp(manifest));
    expect([editor.dialogState.value, editor.errorText.value, editor.frameSrc.value]).toEqual(['error', text, '']);
  });

  test('a game whose address the host no longer names is an error state', async () => {
    const { editor } = await opened(setUp(MANIFEST, true, () => null));
    expect([editor.dialogState.value, editor.errorText.value, editor.frameSrc.value]).toEqual([
      'error',
      'Не удалось прочитать настройки игры. Проверьте, что игра установлена.',
      '',
    ]);
  });
});
