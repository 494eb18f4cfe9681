import { useTimeoutFn } from '@vueuse/core';
import { ref, watch, type Ref } from 'vue';
import type { AskConfirm } from '../../../core/console-keys';
import { gameEditorInfo, type GameEditorInfo } from '../../games/game-editor';
import { gameFileUrl, type GameFileUrl } from '../../../core/games/game-locations';
import { fetchGameManifest } from '../../games/game-manifest';
import { editorMessageType, refuseEditorConfig, type EditorConfig } from './editor-config';

export type EditorDialogState = 'idle' | 'loading' | 'ready' | 'error';

/** How long an editor that never says it is ready waits for its configuration after loading. */
const EDITOR_INIT_DELAY_MS = 1500;

const NO_EDITOR = 'В этой версии игры нет редактора. Обновите игру в разделе «Игры».';
const NO_MANIFEST = 'Не удалось прочитать настройки игры. Проверьте, что игра установлена.';

export interface GameEditorOptions {
  open: Ref<boolean>;
  gameId: Ref<string>;
  config: Ref<EditorConfig | null>;
  frame: Ref<HTMLIFrameElement | null>;
  askConfirm: AskConfirm;
  onSaved(config: EditorConfig, summary: string | undefined): void;
  onClose(): void;
  fetchManifest?: (gameId: string) => Promise<unknown>;
  fileUrl?: GameFileUrl;
}

/** The editor dialog's side of the editor protocol: loading the game's editor page and talking to it. */
export function useGameEditor(options: GameEditorOptions) {
  const fetchManifest = options.fetchManifest ?? fetchGameManifest;
  const fileUrl = options.fileUrl ?? gameFileUrl;
  const dialogState = ref<EditorDialogState>('idle');
  const errorText = ref('');
  const refusal = ref('');
  const dirty = ref(false);
  const frameSrc = ref('');
  const editorInfo = ref<GameEditorInfo | null>(null);
  const initSent = ref(false);
  let stopListening: (() => void) | null = null;
  let opening = 0;

  function postInit(): void {
    const target = options.frame.value?.contentWindow;
    if (!target) return;
    target.postMessage(
      {
        type: 'editorInit',
        payload: { gameId: options.gameId.value, config: options.config.value ?? {}, locale: 'ru' },
      },
      '*',
    );
    initSent.value = true;
  }

  const lateInit = useTimeoutFn(
    () => {
      if (options.open.value && dialogState.value === 'ready' && !initSent.value) postInit();
    },
    EDITOR_INIT_DELAY_MS,
    { immediate: false },
  );

  function onSave(payload: unknown): void {
    const fields = (typeof payload === 'object' && payload !== null ? payload : {}) as {
      config?: unknown;
      summary?: unknown;
    };
    const refused = refuseEditorConfig(fields.config);
    if (refused) {
      refusal.value = refused;
      return;
    }
    refusal.value = '';
    dirty.value = false;
    const summary = typeof fields.summary === 'string' && fields.summary !== '' ? fields.summary : undefined;
    options.onSaved(fields.config as EditorConfig, summary);
    options.onClose();
  }

  function onMessage(event: MessageEvent): void {
    // Only the editor's own frame speaks for the editor: no other frame, and not the page itself.
    const source = options.frame.value?.contentWindow;
    if (!source || event.source !== source) return;
    const type = editorMessageType(event.data);
    const payload = (event.data as { payload?: unknown }).payload;
    if (type === 'editorReady') {
      dialogState.value = 'ready';
      postInit();
    } else if (type === 'editorSave') onSave(payload);
    else if (type === 'editorDirty') dirty.value = !!(payload as { dirty?: unknown } | undefined)?.dirty;
    else if (type === 'editorCancel') void requestClose();
  }

  async function requestClose(): Promise<void> {
    if (dirty.value) {
      const yes = await options.askConfirm('В настройках есть несохранённые изменения. Закрыть без сохранения?', {
        okLabel: 'Закрыть без сохранения',
        danger: true,
      });
      if (!yes) return;
    }
    options.onClose();
  }

  function onFrameLoad(): void {
    lateInit.start();
  }

  async function load(): Promise<void> {
    const started = ++opening;
    stopListening?.();
    window.addEventListener('message', onMessage);
    stopListening = () => window.removeEventListener('message', onMessage);
    dialogState.value = 'loading';
    errorText.value = '';
    refusal.value = '';
    dirty.value = false;
    initSent.value = false;
    frameSrc.value = '';
    editorInfo.value = null;
    const gameId = options.gameId.value;
    const manifest = await fetchManifest(gameId);
    if (started !== opening || !options.open.value) return;
    const info = gameEditorInfo(manifest);
    editorInfo.value = info;
    if (!info.hasEditor) {
      dialogState.value = 'error';
      errorText.value = manifest ? NO_EDITOR : NO_MANIFEST;
      return;
    }
    const address = await fileUrl(gameId, info.entry);
    if (started !== opening || !options.open.value) return;
    if (address === null) {
      dialogState.value = 'error';
      errorText.value = NO_MANIFEST;
      return;
    }
    frameSrc.value = address;
    dialogState.value = 'ready';
  }

  function unload(): void {
    opening += 1;
    stopListening?.();
    stopListening = null;
    lateInit.stop();
    frameSrc.value = '';
    dialogState.value = 'idle';
    dirty.value = false;
    initSent.value = false;
  }

  watch(options.open, (open) => (open ? void load() : unload()), { immediate: true });

  return { dialogState, errorText, refusal, dirty, frameSrc, editorInfo, initSent, onFrameLoad, requestClose, unload };
}
