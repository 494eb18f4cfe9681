import type { Block, Show } from '../../../core/show/model';
import { newShowId } from '../../../core/show/ids';
import { isDemoGameBlock, UNTITLED_PROGRAM } from '../../stores/program-storage';

/** The hidden file input the builder renders; opening a program file clicks it. */
export const FILE_INPUT_ID = 'show-file-input';
export const BAD_PROGRAM_FILE = 'Неверный формат файла программы';
/** A program file is a few hundred kilobytes at most; a larger one is not read at all. */
export const MAX_PROGRAM_FILE_BYTES = 8 * 1024 * 1024;
/** The download's data stays addressable a moment after the click, as the engine reads it late. */
export const REVOKE_AFTER_MS = 2000;

/**
 * The title in lower case with every run of characters other than a–z, а–я, ё and digits turned
 * into one dash; dashes at the ends stay.
 */
export function programFileName(title: string): string {
  const name = title.toLowerCase().replace(/[^a-z0-9а-яё]+/g, '-');
  return `${name === '' ? 'tarvelo-program' : name}.json`;
}

export function programFileText(show: Show): string {
  return JSON.stringify(show, null, 2);
}

function record(value: unknown): Record<string, unknown> | null {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
    ? (value as Record<string, unknown>)
    : null;
}

/**
 * A parsed program file made into a program, or the format error. Every block must be an object
 * with a type, so nothing that the runtime and the stage cannot read gets in; a file without a
 * title or id still loads under the new program's title and a fresh id.
 */
export function programFromFile(value: unknown, now: () => number): Show {
  const file = record(value);
  if (!file || !Array.isArray(file.blocks)) throw new Error(BAD_PROGRAM_FILE);
  const blocks = file.blocks.map((candidate: unknown) => {
    const block = record(candidate);
    if (!block || typeof block.type !== 'string') throw new Error(BAD_PROGRAM_FILE);
    return { ...block } as unknown as Block;
  });
  const kept = blocks.filter((block) => !isDemoGameBlock(block));
  kept.forEach((block, at) => {
    if (typeof block.id !== 'string' || block.id === '') block.id = `blk-${at + 1}`;
  });
  return {
    ...(file as unknown as Show),
    id: typeof file.id === 'string' && file.id !== '' ? file.id : newShowId(now()),
    title: typeof file.title === 'string' ? file.title : UNTITLED_PROGRAM,
    blocks: kept,
  };
}

export interface DownloadOptions {
  document?: Document;
  createUrl?: (blob: Blob) => string;
  revokeUrl?: (url: string) => void;
  schedule?: (run: () => void, ms: number) => void;
}

/** Offers text as a file through a temporary link; where it lands is the browser's or host's matter. */
export function offerDownload(text: string, fileName: string, type: string, options: DownloadOptions = {}): void {
  const page = options.document ?? document;
  const createUrl = options.createUrl ?? ((blob: Blob) => URL.createObjectURL(blob));
  const revokeUrl = options.revokeUrl ?? ((url: string) => URL.revokeObjectURL(url));
  const schedule = options.schedule ?? ((run: () => void, ms: number) => void setTimeout(run, ms));
  const url = createUrl(new Blob([text], { type }));
  const link = page.createElement('a');
  link.href = url;
  link.download = fileName;
  link.style.display = 'none';
  page.body.appendChild(link);
  try {
    link.click();
  } finally {
    link.remove();
    schedule(() => revokeUrl(url), REVOKE_AFTER_MS);
  }
}
