import { defineStore } from 'pinia';
import type { Show } from '../../core/show/model';
import {
  FILE_INPUT_ID,
  MAX_PROGRAM_FILE_BYTES,
  offerDownload,
  programFileName,
  programFileText,
  programFromFile,
} from '../panels/builder/program-file';
import { useBuilderStore } from './builder';
import { useEnvStore } from './env';
import { useLogStore } from './log';
import { useProgramStore } from './program';
import { countText, NOUNS } from '../../core/plural';

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

export interface ProgramFileOptions {
  /** Offers the file; the page's own download link unless a test hands in its own. */
  download?: (text: string, fileName: string, type: string) => void;
  /** Finds the builder's hidden file input. */
  findInput?: (id: string) => HTMLElement | null;
}

/** Saving the program to a file, opening one, and renaming the program. */
export const useProgramFileStore = defineStore('program-file', () => {
  const env = useEnvStore().get();
  const { log } = useLogStore();
  const program = useProgramStore();
  const builder = useBuilderStore();
  const options: ProgramFileOptions = {};

  function configure(next: ProgramFileOptions): void {
    Object.assign(options, next);
  }

  function saveProgram(): void {
    const show = program.show;
    if (!show) {
      log('Программа не загружена — нечего сохранять');
      return;
    }
    try {
      (options.download ?? offerDownload)(programFileText(show), programFileName(show.title), 'application/json');
      log(`Программа сохранена (${countText(show.blocks.length, NOUNS.block)})`);
    } catch (error) {
      program.lastError = messageOf(error);
      log(`Ошибка сохранения: ${program.lastError}`);
    }
  }

  function loadProgram(): void {
    const input = (options.findInput ?? ((id: string) => document.getElementById(id)))(FILE_INPUT_ID);
    if (!input) {
      log('Ошибка: input для загрузки не найден');
      return;
    }
    input.click();
  }

  function applyLoadedProgram(value: unknown): Promise<void> {
    return program.serially(() => installLoaded(value));
  }

  async function installLoaded(value: unknown): Promise<void> {
    let show: Show;
    try {
      show = programFromFile(value, env.now);
      env.runtime.loadShowData(show, { owned: true });
      await env.repos.shows.saveShow(show);
    } catch (error) {
      program.lastError = messageOf(error);
      log(`Ошибка загрузки: ${program.lastError}`);
      return;
    }
    program.show = show;
    program.programTitle = show.title;
    program.currentIndex = -1;
    program.previewIndex = -1;
    program.phase = 'idle';
    builder.forgetSelection();
    log(`Программа загружена: «${show.title}» (${countText(show.blocks.length, NOUNS.block)})`);
    program.persistProgramToLocal();
    program.syncShowToStage();
  }

  async function readChosenFile(file: File): Promise<unknown> {
    if (file.size > MAX_PROGRAM_FILE_BYTES) throw new Error('файл больше 8 МБ — это не программа');
    return JSON.parse(await file.text());
  }

  async function onProgramFileChange(event: Event): Promise<void> {
    const input = event.target as HTMLInputElement | null;
    const file = input?.files?.[0];
    // Cleared first, so choosing the same file again fires again.
    if (input) input.value = '';
    if (!file) return;
    let value: unknown;
    try {
      value = await readChosenFile(file);
    } catch (error) {
      program.lastError = `Не удалось прочитать файл: ${messageOf(error)}`;
      log(`Ошибка файла: ${messageOf(error)}`);
      return;
    }
    await applyLoadedProgram(value);
  }

  async function renameProgram(): Promise<void> {
    if (!program.show) return;
    const title = program.programTitle.trim();
    if (title === '') {
      program.programTitle = program.show.title;
      return;
    }
    await program.changeProgram((copy) => {
      copy.title = title;
    });
    log(`Программа переименована: «${title}»`);
  }

  return { FILE_INPUT_ID, configure, saveProgram, loadProgram, applyLoadedProgram, onProgramFileChange, renameProgram };
});
