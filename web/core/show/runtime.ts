import type { ToStage } from '../bridge/messages';
import type { MediaFileCheck } from '../media/file-head';
import type { Repositories } from '../repos/types';
import { blockLabel } from './labels';
import { transitionMsOf, type Block, type Show } from './model';
import { preflightShow } from './preflight';
import { indexAfterMove } from './step-index';
import type { LoadTag, PreflightResult, RenderHandle, RuntimeEvent, ShowOverlay, ShowPhase } from './runtime-types';

export interface ShowRuntimeOptions {
  loadTimeoutMs?: number;
  onEvent?: (event: RuntimeEvent) => void;
  headless?: boolean;
  /** Where the check before a start asks whether media files are gone from disk; nowhere without it. */
  files?: MediaFileCheck;
}

type LoadOutcome = { kind: 'loaded' } | { kind: 'failed'; error: unknown } | { kind: 'over' };

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function blockKey(block: Block | null | undefined): string | null {
  return block && typeof block.id === 'string' ? `${block.type}\u0000${block.id}` : null;
}

function clampVolume(volume: number): number {
  return Math.min(1, Math.max(0, volume));
}

/**
 * Runs one show: the current step, its phase and the overlay. Loads are serialised; each load
 * carries a tag, and only the tag of the load that still owns the stage may change the phase.
 */
export class ShowRuntime {
  private readonly listeners = new Set<(event: RuntimeEvent) => void>();
  private readonly repos: Repositories;
  private readonly loadTimeoutMs: number;
  private readonly headless: boolean;
  private readonly files: MediaFileCheck | undefined;
  private show: Show | null = null;
  private phase: ShowPhase = 'idle';
  private currentIndex = -1;
  private overlay: ShowOverlay = 'none';
  private renderHandle: RenderHandle | null = null;
  private timeoutHandle: ReturnType<typeof setTimeout> | null = null;
  private loading = false;
  private reloadRequested = false;
  private lastTag: LoadTag = 0;
  /** The load that owns the stage; null once a time-out, stop or overlay overtook it. */
  private liveTag: LoadTag | null = null;
  private endRace: (() => void) | null = null;
  /** Which block the current index was last made to point at, by id and type. */
  private currentKey: string | null = null;

  constructor(repos: Repositories, options: ShowRuntimeOptions = {}) {
    this.repos = repos;
    this.loadTimeoutMs = options.loadTimeoutMs ?? 15000;
    if (options.onEvent) this.listeners.add(options.onEvent);
    this.headless = options.headless ?? false;
    this.files = options.files;
  }

  static blockLabel(block: Block): string | undefined {
    return blockLabel(block);
  }

  /** Adds a listener of the runtime's events; the answer removes it again. */
  on(listener: (event: RuntimeEvent) => void): () => void {
    const own = (event: RuntimeEvent) => listener(event);
    this.listeners.add(own);
    return () => {
      this.listeners.delete(own);
    };
  }

  /** Passes an event that arose outside the runtime (a game's own report) to its listeners. */
  publish(event: RuntimeEvent): void {
    this.emit(event);
  }

  getPhase(): ShowPhase {
    return this.phase;
  }

  getCurrentIndex(): number {
    return this.currentIndex;
  }

  getShow(): Show | null {
    return this.show;
  }

  getOverlay(): ShowOverlay {
    return this.overlay;
  }

  getCurrentBlock(): Block | null {
    return this.show?.blocks[this.currentIndex] ?? null;
  }

  setRenderHandle(handle: RenderHandle | null): void {
    this.renderHandle = handle;
  }

  async loadShow(id: string): Promise<Show> {
    const show = await this.repos.shows.getShow(id);
    if (!show) throw new Error(`Шоу не найдено: ${id}`);
    this.show = show;
    return show;
  }

  /**
   * Keeps a copy of the show. A caller that has just made the copy itself and hands it over
   * (`owned`) spares the second one: at hundreds of blocks each copy is felt on every edit. The
   * runtime never edits a program it keeps, so the caller may go on reading it.
   */
  loadShowData(show: Show, { owned = false }: { owned?: boolean } = {}): Show {
    this.show = owned ? show : structuredClone(show);
    return this.show;
  }

  async resolveMediaPath(mediaId: string): Promise<string | undefined> {
    try {
      return (await this.repos.media.getMedia(mediaId))?.path;
    } catch {
      return undefined;
    }
  }

  preflight(): Promise<PreflightResult> {
    return preflightShow(this.show, this.repos, this.files);
  }

  async start(): Promise<void> {
    if (!this.show) throw new Error('Шоу не загружено');
    const result = await this.preflight();
    if (!result.ok) {
      const message = result.errors.join('; ');
      this.phase = 'fallback';
      this.emit({ kind: 'error', code: 'preflight', message, canSkip: false });
      throw new Error(message);
    }
    this.currentIndex = 0;
    await this.loadCurrentBlock();
  }

  async next(): Promise<void> {
    if (!this.show || this.currentIndex >= this.show.blocks.length - 1) return;
    this.currentIndex += 1;
    await this.loadCurrentBlock();
  }

  async previous(): Promise<void> {
    if (this.currentIndex <= 0) return;
    this.currentIndex -= 1;
    await this.loadCurrentBlock();
  }

  async repeat(): Promise<void> {
    await this.loadCurrentBlock();
  }

  /**
   * Follows the block, not the position: a block with another id at the index is loaded (so a
   * removed or replaced current block leaves the stage), while the same block found at another
   * index only moves the index and keeps playing. An overlay always reloads, which clears it.
   */
  async seekTo(index: number): Promise<void> {
    if (!this.show || !this.inRange(index)) return;
    const sameBlock = this.isCurrentBlock(index);
    this.currentIndex = index;
    if (sameBlock && this.overlay === 'none') return;
    await this.loadCurrentBlock();
  }

  /**
   * The operator's step to `index`: a seek, except that after a stop the stage is dark although
   * its step stands, so the step loads its block even where a seek would change nothing (a new
   * start on the same step, or the same block at another step).
   */
  async stepTo(index: number): Promise<void> {
    if (this.phase !== 'stopped') return this.seekTo(index);
    if (!this.inRange(index)) return;
    this.currentIndex = index;
    await this.loadCurrentBlock();
  }

  /**
   * Moves the step without loading its block, for a stage under a cover: the audience sees nothing
   * new, yet lifting the cover and the stage's reports go by this step.
   */
  setCurrentIndex(index: number): void {
    if (this.inRange(index)) this.currentIndex = index;
  }

  async moveStep(from: number, to: number): Promise<void> {
    const show = this.show;
    if (!show || from === to || !this.inRange(from) || !this.inRange(to)) return;
    const blocks = [...show.blocks];
    const [block] = blocks.splice(from, 1);
    blocks.splice(to, 0, block!);
    const next = { ...show, blocks };
    this.show = next;
    this.currentIndex = indexAfterMove(this.currentIndex, from, to);
    await this.repos.shows.saveShow(next);
  }

  async removeStep(index: number): Promise<void> {
    const show = this.show;
    if (!show || !this.inRange(index)) return;
    const next = { ...show, blocks: show.blocks.filter((_, at) => at !== index) };
    this.show = next;
    let reload = false;
    if (index === this.currentIndex) {
      this.currentIndex = Math.min(this.currentIndex, next.blocks.length - 1);
      reload = true;
    } else if (this.currentIndex > index) {
      this.currentIndex -= 1;
    }
    if (reload) await this.loadCurrentBlock();
    await this.repos.shows.saveShow(next);
  }

  async stop(): Promise<void> {
    this.overtakeLoads();
    await this.renderHandle?.dispose();
    this.overlay = 'none';
    this.phase = 'stopped';
    this.emit({ kind: 'stateChanged', state: 'overlay_cleared' });
  }

  async emergencySplash(payload?: unknown): Promise<void> {
    this.overtakeLoads();
    await this.renderHandle?.dispose();
    this.overlay = 'emergency';
    this.phase = 'active';
    this.emit({ kind: 'stateChanged', state: 'emergency_splash', payload: payload ?? {} });
  }

  async blackScreen(): Promise<void> {
    this.overtakeLoads();
    await this.renderHandle?.dispose();
    this.overlay = 'black';
    this.phase = 'black';
    this.emit({ kind: 'stateChanged', state: 'black_screen' });
  }

  async toggleStageMute(): Promise<void> {
    this.emit({ kind: 'stateChanged', state: 'stage_mute_toggled' });
  }

  async setStageVolume(volume: number): Promise<void> {
    const held = clampVolume(volume);
    // The stage's view keeps the volume: it hears the bridge message's own name and payload.
    const command = 'setStageVolume' satisfies keyof ToStage;
    this.renderHandle?.sendCommand?.(command, { volume: held } satisfies ToStage[typeof command]);
    this.emit({ kind: 'stateChanged', state: `stage_volume_${held}` });
  }

  async dispatch(command: string, payload?: unknown): Promise<void> {
    switch (command) {
      case 'start':
        return this.start();
      case 'next':
        return this.next();
      case 'previous':
        return this.previous();
      case 'repeat':
        return this.repeat();
      case 'stop':
        return this.stop();
      case 'emergencySplash':
        return this.emergencySplash(payload);
      case 'blackScreen':
        return this.blackScreen();
      case 'toggleStageMute':
        return this.toggleStageMute();
      case 'setStageVolume': {
        const volume = (payload as { volume?: unknown } | null | undefined)?.volume;
        if (volume === undefined) return this.setStageVolume(1);
        // A volume that is no number is ignored rather than guessed: a live stage must not jump to full.
        if (typeof volume === 'number' && Number.isFinite(volume)) return this.setStageVolume(volume);
        return;
      }
      default:
        return;
    }
  }

  sendGameCommand(name: string, payload?: unknown): void {
    this.renderHandle?.sendCommand?.(name, payload);
  }

  onStepReady(tag: LoadTag): void {
    if (tag !== this.liveTag) return;
    this.clearTimer();
    this.phase = 'active';
  }

  onStepError(code: string, message: string, canSkip: boolean, tag: LoadTag): void {
    if (tag !== this.liveTag) return;
    this.clearTimer();
    this.phase = 'fallback';
    this.emit({ kind: 'error', code, message, canSkip });
  }

  /** A block without an id can only be recognised by its place. */
  private isCurrentBlock(index: number): boolean {
    const key = blockKey(this.show?.blocks[index]);
    return key === null ? index === this.currentIndex && this.currentKey === null : key === this.currentKey;
  }

  private inRange(index: number): boolean {
    return !!this.show && Number.isInteger(index) && index >= 0 && index < this.show.blocks.length;
  }

  private emit(event: RuntimeEvent): void {
    for (const listener of [...this.listeners]) listener(event);
  }

  private clearTimer(): void {
    if (this.timeoutHandle !== null) clearTimeout(this.timeoutHandle);
    this.timeoutHandle = null;
  }

  /** Stop and the overlays take the stage from the running load and from loads asked for meanwhile. */
  private overtakeLoads(): void {
    this.clearTimer();
    this.liveTag = null;
    this.reloadRequested = false;
    this.endRace?.();
  }

  private async loadCurrentBlock(): Promise<void> {
    this.currentKey = blockKey(this.getCurrentBlock());
    if (this.loading) {
      this.reloadRequested = true;
      return;
    }
    this.loading = true;
    try {
      do {
        this.reloadRequested = false;
        await this.loadOnce();
      } while (this.reloadRequested);
    } finally {
      this.loading = false;
    }
  }

  private async loadOnce(): Promise<void> {
    const block = this.getCurrentBlock();
    if (!block) return;
    if (this.overlay !== 'none') {
      this.overlay = 'none';
      this.emit({ kind: 'stateChanged', state: 'overlay_cleared' });
    }
    const handle = this.renderHandle;
    if (!handle) {
      if (this.headless) {
        this.phase = 'active';
        return;
      }
      this.phase = 'fallback';
      this.emit({ kind: 'error', code: 'no_render', message: 'Сценический экран не подключён', canSkip: true });
      return;
    }
    const tag = ++this.lastTag;
    this.liveTag = tag;
    this.phase = 'loading';
    const outcome = await this.raceLoad(handle, block, tag);
    this.endRace = null;
    if (tag !== this.liveTag) return;
    if (outcome.kind === 'failed') return this.failLoad(outcome.error);
    try {
      await handle.show?.({ fadeMs: transitionMsOf(this.show) });
    } catch (error) {
      if (tag === this.liveTag) this.failLoad(error);
    }
  }

  /** Settles when the handle's load settles, the time-out fires or the load is overtaken. */
  private raceLoad(handle: RenderHandle, block: Block, tag: LoadTag): Promise<LoadOutcome> {
    return new Promise<LoadOutcome>((resolve) => {
      this.endRace = () => resolve({ kind: 'over' });
      this.clearTimer();
      this.timeoutHandle = setTimeout(() => {
        this.timeoutHandle = null;
        this.liveTag = null;
        this.phase = 'fallback';
        this.emit({
          kind: 'error',
          code: 'load_timeout',
          message: `Блок «${blockLabel(block) ?? ''}» не загрузился за отведённое время`,
          canSkip: true,
        });
        resolve({ kind: 'over' });
      }, this.loadTimeoutMs);
      let loading: Promise<void>;
      try {
        loading = Promise.resolve(handle.load(block, tag));
      } catch (error) {
        loading = Promise.reject(error);
      }
      loading.then(
        () => resolve({ kind: 'loaded' }),
        (error: unknown) => resolve({ kind: 'failed', error }),
      );
    });
  }

  private failLoad(error: unknown): void {
    this.clearTimer();
    this.phase = 'fallback';
    this.emit({ kind: 'error', code: 'load_failed', message: messageOf(error), canSkip: true });
  }
}
