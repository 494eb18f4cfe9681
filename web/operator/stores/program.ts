import { defineStore } from 'pinia';
import { injectAskConfirm } from '../../core/console-keys';
import { computed, onScopeDispose, ref, shallowRef, watch } from 'vue';
import type { PayloadArgs, ToStage } from '../../core/bridge/messages';
import type { Show } from '../../core/show/model';
import { ShowRuntime } from '../../core/show/runtime';
import type {
  PreflightResult,
  RuntimeCommand,
  RuntimeEvent,
  ShowOverlay,
  ShowPhase,
} from '../../core/show/runtime-types';
import { blockTypeLabel } from '../panels/show/block-type-label';
import { stopAllPreviews } from '../panels/show/preview-stoppers';
import { useEnvStore } from './env';
import { useLogStore } from './log';
import { phaseLabelOf } from './phase-label';
import { PROGRAM_COPY_EVENT, readProgramCopyError } from './program-copy';
import {
  parseStoredProgram,
  readPageStorageNote,
  readStoredProgram,
  readStoredText,
  writeStoredProgram,
} from './program-storage';
import { useSettingsStore } from './settings';
import { useStagePositionStore } from './stage-position';
import { createStageSync, isStepCommand } from './stage-sync';
import { countText, NOUNS } from '../../core/plural';
import { useConsoleStepsStore } from '../console-steps';

export interface InstalledGameEntry {
  gameId: string;
  title: string;
  packageVersion: string;
}

export interface MediaEntry {
  id: string;
  title: string;
  kind: string;
  path: string;
}

const OVERLAY_OF_STATE: Record<string, ShowOverlay> = {
  emergency_splash: 'emergency',
  black_screen: 'black',
  overlay_cleared: 'none',
};

const COVER_NAMES = { black: 'чёрный экран', emergency: 'экстренная заставка' } as const;

const EMPTIED_PAGE_STORAGE =
  'Память страницы оказалась пустой (повреждена или очищена): программа восстановлена с диска, тема и профиль отрисовки могли сброситься';

const STAGE_FAILURE_LIMIT = 1000;

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

/**
 * The program and the show running on it. The headless runtime mirrors the stage's: every command
 * runs here first, and only what succeeded here goes to the stage.
 */
export const useProgramStore = defineStore('program', () => {
  const askConfirm = injectAskConfirm();
  const env = useEnvStore().get();
  const { runtime, bridge, repos } = env;
  const { log } = useLogStore();
  const settings = useSettingsStore();
  const position = useStagePositionStore();

  const show = shallowRef<Show | null>(null);
  const programTitle = ref('');
  const currentIndex = ref(-1);
  const previewIndex = ref(-1);
  const phase = ref<ShowPhase>('idle');
  const lastError = ref('');
  const overlay = ref<ShowOverlay>('none');
  const installedGames = ref<InstalledGameEntry[]>([]);
  const mediaItems = ref<MediaEntry[]>([]);
  const preflightResult = ref<PreflightResult | null>(null);

  function onRuntimeEvent(event: RuntimeEvent): void {
    if (event.kind === 'error') lastError.value = event.message;
    else if (event.kind === 'stateChanged' && Object.hasOwn(OVERLAY_OF_STATE, event.state)) {
      overlay.value = OVERLAY_OF_STATE[event.state]!;
    }
  }
  onScopeDispose(runtime.on(onRuntimeEvent));

  watch(
    show,
    (program) =>
      useConsoleStepsStore().steps.setVisualizerSending(!!program?.blocks.some((block) => block.type === 'visualizer')),
    {
      immediate: true,
    },
  );

  const blockAt = (index: number) => show.value?.blocks[index];
  const currentStep = computed(() => (currentIndex.value >= 0 ? (blockAt(currentIndex.value) ?? null) : null));
  const currentStepLabel = computed(() =>
    currentStep.value ? (ShowRuntime.blockLabel(currentStep.value) ?? '—') : '—',
  );
  const currentStepTypeLabel = computed(() => (currentStep.value ? blockTypeLabel(currentStep.value.type) : ''));
  const phaseLabel = computed(() => phaseLabelOf(phase.value));
  const showRunning = computed(() => phase.value === 'active' || phase.value === 'loading');
  const isShowRunning = computed(() => showRunning.value || phase.value === 'fallback');

  function copyFromRuntime(): void {
    phase.value = runtime.getPhase();
    currentIndex.value = runtime.getCurrentIndex();
  }

  const stage = createStageSync({
    bridge,
    runtime,
    program: () => show.value,
    settings: () => ({
      media: mediaItems.value,
      emergencySplash: useConsoleStepsStore().steps.emergencySplash(),
      overlay: overlay.value,
      apiBase: env.onlineServiceBase,
      renderProfile: settings.renderMode,
    }),
  });
  const { buildShowLoadedPayload, sendSync, syncShowToStage, sendStepChanged } = stage;

  // A storage that stays full fails on every change: the operator hears of it once per spell.
  let persistFailing = false;
  let diskFailing = false;
  // The host's mark of what page storage held: until it is written, a later start that finds page
  // storage emptied cannot say so. A failure is said once; the mark is tried again whenever the
  // disk takes a write.
  let markPending = false;
  let markFailureSaid = false;
  /** `text`: the program already written as JSON, when the caller has it. */
  function persistProgramToLocal(text?: string): void {
    if (!show.value) return;
    const failure = writeStoredProgram(env.storage, text ?? JSON.stringify(show.value));
    if (failure !== null && !persistFailing) log(`Программа не сохранена в памяти страницы: ${failure}`);
    persistFailing = failure !== null;
  }

  // Page storage drops a write that does not fit on the disk without a word, later and in another
  // process; the host's copy on disk, taken from the stage's sync, answers whether a change got there.
  function onProgramCopy(payload: unknown): void {
    const error = readProgramCopyError(payload);
    if (error === undefined) return;
    if (error === null) {
      if (diskFailing) log('Программа снова сохраняется на диск');
      // The disk took a write: a mark it had no room for may fit now.
      if (markPending) void notePageStorage();
    } else {
      lastError.value = error;
      if (!diskFailing) log(error);
    }
    diskFailing = error !== null;
  }
  let stopProgramCopy: (() => void) | undefined;
  function listenProgramCopy(): void {
    if (!env.isDesktop || stopProgramCopy) return;
    stopProgramCopy = env.listenHost(PROGRAM_COPY_EVENT, onProgramCopy);
  }
  function stopListeningProgramCopy(): void {
    stopProgramCopy?.();
    stopProgramCopy = undefined;
  }

  function install(program: Show): void {
    runtime.loadShowData(program, { owned: true });
    show.value = program;
    programTitle.value = program.title;
  }

  const restoreOptions = {
    now: env.now,
    onDropped: (position: number) => log(`Программа: блок ${position} повреждён и пропущен`),
    onUnreadable: (reason: string) => log(`Сохранённая программа не читается и отброшена: ${reason}`),
  };

  function installRestored(stored: Show | null): boolean {
    if (!stored) return false;
    try {
      install(stored);
    } catch {
      return false;
    }
    log(`Программа восстановлена: «${stored.title}» (${countText(stored.blocks.length, NOUNS.block)})`);
    return true;
  }

  function restoreProgramFromLocal(): boolean {
    return installRestored(readStoredProgram(env.storage, restoreOptions));
  }

  /** Tells the host what page storage holds now; answers whether a start before found the program there. */
  async function notePageStorage(): Promise<{ holds: boolean; held: boolean }> {
    const holds = readStoredText(env.storage) !== null;
    const note = await env.host.notePageStorage(holds).then(readPageStorageNote, (error: unknown) => ({
      held: false,
      error: messageOf(error),
    }));
    markPending = note.error !== null;
    if (note.error !== null && !markFailureSaid) {
      markFailureSaid = true;
      log(note.error);
    }
    return { holds, held: note.held };
  }

  /**
   * Page storage without the program beside a copy on disk lost it only when it had held one: the
   * engine writes page storage late, so a first start that quit at once may never have left it
   * there. Only a start that found the program there proves that page storage kept it; the host
   * remembers that between starts, and is told again at each.
   */
  async function checkPageStorage(): Promise<void> {
    const { holds, held } = await notePageStorage();
    if (held && !holds) log(EMPTIED_PAGE_STORAGE);
  }

  /** Inside the desktop host the copy on disk is the last one known to be saved; page storage is the fallback. */
  async function restoreProgram(): Promise<boolean> {
    if (env.isDesktop) {
      try {
        const kept = await env.host.storedProgram();
        if (show.value) return true;
        if (kept !== null && installRestored(parseStoredProgram(kept, restoreOptions))) {
          await checkPageStorage();
          return true;
        }
      } catch (error) {
        log(`Копия программы на диске не читается: ${messageOf(error)}`);
      }
    }
    return restoreProgramFromLocal();
  }

  async function loadFirstRepositoryShow(): Promise<void> {
    const [first] = await repos.shows.listShows();
    if (!first) return;
    const loaded = await runtime.loadShow(first.id);
    show.value = structuredClone(loaded);
    log(`Загружено шоу: ${loaded.title}`);
  }

  async function loadProgramIfNone(): Promise<void> {
    if (show.value) return;
    if (!(await restoreProgram())) await loadFirstRepositoryShow();
    // The host keeps the program the console sends the stage, from the first start on: page storage
    // holds it too, so that the two copies agree before the operator changes anything.
    if (env.isDesktop && readStoredText(env.storage) === null) persistProgramToLocal();
  }

  /**
   * Reloads what the console lists. A program already in memory is kept: the stored copy may be
   * older than it (a persist that failed) or missing, and either would replace the operator's work.
   * The program, the games and the media are read at once: each read waits on the host or the
   * page's database, not on the others.
   */
  async function refreshOperatorData(): Promise<void> {
    const [, games, media] = await Promise.all([
      loadProgramIfNone(),
      repos.games.listInstalled(),
      repos.media.listMedia(),
    ]);
    if (show.value) programTitle.value = show.value.title;
    installedGames.value = games.map(({ gameId, title, packageVersion }) => ({ gameId, title, packageVersion }));
    mediaItems.value = media.map(({ id, title, kind, path }) => ({ id, title, kind, path }));
    syncShowToStage();
  }

  // Program changes wait for each other: each copies the program only once the one before is in
  // place, so a rename and a block saved in the same moment both survive.
  let changes: Promise<unknown> = Promise.resolve();
  function serially<T>(run: () => Promise<T>): Promise<T> {
    const next = changes.then(run);
    changes = next.catch(() => {});
    return next;
  }

  /**
   * A program change: copy, edit the copy, load it, store it, make it current, persist, sync. The
   * copy shares its blocks with the program it replaces: an edit puts a new block in place of one,
   * never changes a block itself. So the console's lists redraw only the rows whose block changed,
   * which at hundreds of blocks is most of what a change costs.
   */
  function changeProgram(edit: (copy: Show) => void): Promise<void> {
    return serially(() => applyChange(edit));
  }

  async function applyChange(edit: (copy: Show) => void): Promise<void> {
    if (!show.value) return;
    const blocks = show.value.blocks;
    const copy: Show = { ...show.value, blocks: [...blocks] };
    edit(copy);
    // A change that left every block in its place keeps the list itself, so what shows only the
    // blocks (the builder's and the sidebar's hundreds of rows) is not gone through again.
    if (copy.blocks.length === blocks.length && copy.blocks.every((block, i) => block === blocks[i]))
      copy.blocks = blocks;
    // The repository and page storage both keep the program as its JSON text: written once.
    const text = JSON.stringify(copy);
    runtime.loadShowData(copy, { owned: true });
    await repos.shows.saveShow(copy, text);
    show.value = copy;
    programTitle.value = copy.title;
    persistProgramToLocal(text);
    syncShowToStage(text);
  }

  /**
   * Takes the step and the cover the stage shows, without telling the stage; only while the console
   * has no step of its own. The cover is put on the console's own runtime only, so its buttons offer
   * the way back from what the audience sees; a cover the operator put up meanwhile stays. A stage
   * stopped on a step is dark: the console takes the step stopped, not live.
   */
  async function followStage(index: number, cover: ShowOverlay = 'none', stagePhase?: ShowPhase): Promise<void> {
    if (runtime.getCurrentIndex() >= 0) return;
    const shownCover = overlay.value !== 'none' ? overlay.value : cover;
    if (show.value && index >= 0 && index < show.value.blocks.length) {
      await runtime.seekTo(index);
      log(`Консоль: текущий блок взят со сцены — ${index + 1}`);
    }
    if (shownCover === 'black') await runtime.blackScreen();
    else if (shownCover === 'emergency') await runtime.emergencySplash();
    else if (stagePhase === 'stopped' && runtime.getCurrentIndex() >= 0) await runtime.stop();
    copyFromRuntime();
    if (shownCover !== 'none' && shownCover === cover)
      log(`Консоль: на сцене ${COVER_NAMES[shownCover]} — кнопки консоли показывают это`);
    else if (stagePhase === 'stopped') log('Консоль: показ на сцене остановлен — кнопки консоли показывают это');
  }

  // Until the console knows what the stage shows, the commands that move the stage wait.
  const MOVES_STAGE: readonly RuntimeCommand[] = ['start', 'next', 'previous', 'repeat', 'stop'];

  async function dispatchCommand<K extends RuntimeCommand>(
    command: K,
    ...payload: PayloadArgs<ToStage[K]>
  ): Promise<void> {
    if (MOVES_STAGE.includes(command) && position.refuses()) return;
    lastError.value = '';
    const before = runtime.getCurrentIndex();
    try {
      await runtime.dispatch(command, payload[0]);
    } catch (error) {
      copyFromRuntime();
      lastError.value = messageOf(error);
      log(`Ошибка: ${lastError.value}`);
      return;
    }
    copyFromRuntime();
    log(`Команда: ${command}`);
    if (isStepCommand(command)) previewIndex.value = currentIndex.value;
    stage.sendRanCommand(before, command, ...payload);
  }

  const inRange = (index: number) => Number.isInteger(index) && index >= 0 && index < (show.value?.blocks.length ?? 0);

  function previewStep(index: number): void {
    if (!show.value || !inRange(index)) return;
    stopAllPreviews();
    previewIndex.value = index;
    log(`Предпросмотр блока ${index + 1}: ${ShowRuntime.blockLabel(show.value.blocks[index]!) ?? '—'}`);
  }

  async function goToStep(index: number): Promise<void> {
    if (!show.value || !inRange(index) || position.refuses()) return;
    lastError.value = '';
    stopAllPreviews();
    previewIndex.value = index;
    try {
      await runtime.stepTo(index);
    } catch (error) {
      lastError.value = messageOf(error);
      log(`Ошибка перескока: ${lastError.value}`);
      return;
    }
    copyFromRuntime();
    log(`Перескок на блок ${index + 1}: ${currentStepLabel.value}`);
    stage.sendJump(index);
  }

  function stepPreview(delta: number): void {
    const count = show.value?.blocks.length ?? 0;
    if (count === 0) return;
    const base = previewIndex.value >= 0 ? previewIndex.value : Math.max(currentIndex.value, 0);
    previewStep((((base + delta) % count) + count) % count);
  }

  function back(): Promise<void> | void {
    if (position.refuses()) return;
    return showRunning.value ? dispatchCommand('previous') : stepPreview(-1);
  }

  function next(): Promise<void> | void {
    if (position.refuses()) return;
    return showRunning.value ? dispatchCommand('next') : stepPreview(1);
  }

  /** Lights the stage again after the black screen: the block that was on, else the first. */
  async function resumeAfterBlack(): Promise<void> {
    if (!show.value?.blocks.length || position.refuses()) return;
    if (currentIndex.value >= 0) await goToStep(currentIndex.value);
    else await dispatchCommand('start');
  }

  /** After the runtime changed the list itself, the repository's stored copy becomes the program. */
  async function takeStoredProgram(): Promise<void> {
    const id = show.value?.id;
    const stored = id ? await repos.shows.getShow(id) : undefined;
    if (stored) show.value = stored;
    currentIndex.value = runtime.getCurrentIndex();
    persistProgramToLocal();
  }

  /** True when a block moved. */
  function moveStep(from: number, to: number): Promise<boolean> {
    return serially(async () => {
      if (!show.value || from === to || !inRange(from) || !inRange(to)) return false;
      await runtime.moveStep(from, to);
      await takeStoredProgram();
      log(`Блок перемещён: ${from + 1} → ${to + 1}`);
      syncShowToStage();
      return true;
    });
  }

  /** True when the operator agreed and the block was removed. */
  async function removeStep(index: number): Promise<boolean> {
    const block = blockAt(index);
    if (!show.value || !block) return false;
    const yes = await askConfirm(`Удалить блок «${ShowRuntime.blockLabel(block) ?? ''}» из программы?`, {
      okLabel: 'Удалить',
      danger: true,
    });
    if (!yes) return false;
    return serially(async () => {
      if (!inRange(index)) return false;
      await runtime.removeStep(index);
      await takeStoredProgram();
      log(`Блок удалён: ${index + 1}`);
      syncShowToStage();
      return true;
    });
  }

  /**
   * The stage's block did not start (a picture too large to draw): the stage shows no error and
   * keeps its picture, so the console says why. The text comes from the stage page, bounded here.
   */
  function noteStageFailure(message: unknown): void {
    if (typeof message !== 'string' || message === '') return;
    lastError.value = message.slice(0, STAGE_FAILURE_LIMIT);
    log(`Сцена: ${lastError.value}`);
  }

  async function runPreflight(): Promise<void> {
    preflightResult.value = await runtime.preflight();
    log(`Preflight: ${preflightResult.value.ok ? 'OK' : 'ЕСТЬ ОШИБКИ'}`);
  }

  return {
    show,
    programTitle,
    currentIndex,
    previewIndex,
    phase,
    lastError,
    overlay,
    installedGames,
    mediaItems,
    preflightResult,
    currentStep,
    currentStepLabel,
    currentStepTypeLabel,
    phaseLabel,
    showRunning,
    isShowRunning,
    copyFromRuntime,
    buildShowLoadedPayload,
    sendSync,
    sendStepChanged,
    syncShowToStage,
    persistProgramToLocal,
    restoreProgramFromLocal,
    listenProgramCopy,
    stopListeningProgramCopy,
    followStage,
    refreshOperatorData,
    changeProgram,
    serially,
    dispatchCommand,
    previewStep,
    goToStep,
    stepPreview,
    back,
    next,
    resumeAfterBlack,
    moveStep,
    removeStep,
    noteStageFailure,
    runPreflight,
  };
});
