import type { Block, Show } from '../../core/show/model';
import { DEMO_GAME_ID } from '../game-ids';

export const PROGRAM_KEY = 'tarvelo:program';
export const UNTITLED_PROGRAM = 'Моя программа';
/** Page storage holds a few megabytes at most; anything longer is not ours. */
export const MAX_STORED_PROGRAM_CHARS = 8 * 1024 * 1024;

type Storage = Pick<globalThis.Storage, 'getItem' | 'setItem'>;

export function isDemoGameBlock(block: Block): boolean {
  return block.type === 'game' && block.gameId === DEMO_GAME_ID;
}

/**
 * Writes the program's text whole. A full or blocked storage loses only this copy: the answer is
 * the failure's text, so the caller can tell the operator.
 */
export function writeStoredProgram(storage: Storage | undefined, text: string): string | null {
  try {
    storage?.setItem(PROGRAM_KEY, text);
    return null;
  } catch (error) {
    return error instanceof Error ? error.message : String(error);
  }
}

/** The host's word on page storage at this start: whether a start before found the program there. */
export interface PageStorageNote {
  held: boolean;
  /** Why the host could not keep this start's word for the next start; null when it did. */
  error: string | null;
}

/** The host's answer as it came; anything that is not such a note holds nothing and says nothing. */
export function readPageStorageNote(answer: unknown): PageStorageNote {
  const note = typeof answer === 'object' && answer !== null ? (answer as Record<string, unknown>) : {};
  return { held: note.held === true, error: typeof note.error === 'string' ? note.error : null };
}

export interface RestoreOptions {
  now: () => number;
  /** Told of every stored block that had to be dropped. */
  onDropped: (position: number) => void;
  /** Told why a stored text that is not a program was dropped whole. */
  onUnreadable: (reason: string) => void;
}

function record(value: unknown): Record<string, unknown> | null {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
    ? (value as Record<string, unknown>)
    : null;
}

/**
 * The program in a stored text, or null when there is none or it is not a program. A damaged
 * block is dropped rather than the whole program refused, so a broken entry never lets another
 * program take the operator's place and then overwrite it.
 */
export function parseStoredProgram(text: string | null, options: RestoreOptions): Show | null {
  if (text === null) return null;
  if (text.length > MAX_STORED_PROGRAM_CHARS) {
    options.onUnreadable('запись слишком длинная');
    return null;
  }
  let value: Record<string, unknown> | null;
  try {
    value = record(JSON.parse(text));
  } catch (error) {
    options.onUnreadable(error instanceof Error ? error.message : String(error));
    return null;
  }
  if (!value || !Array.isArray(value.blocks)) {
    options.onUnreadable('в записи нет списка блоков');
    return null;
  }
  const blocks: Block[] = [];
  value.blocks.forEach((candidate: unknown, at: number) => {
    const block = record(candidate);
    if (!block || typeof block.type !== 'string') options.onDropped(at + 1);
    else if (!isDemoGameBlock(block as unknown as Block)) blocks.push(block as unknown as Block);
  });
  return {
    ...(value as unknown as Show),
    id: typeof value.id === 'string' && value.id !== '' ? value.id : `show-${options.now()}`,
    title: typeof value.title === 'string' ? value.title : UNTITLED_PROGRAM,
    blocks,
  };
}

/** The program's text in page storage; storage that cannot be read holds none. */
export function readStoredText(storage: Storage | undefined): string | null {
  try {
    return storage?.getItem(PROGRAM_KEY) ?? null;
  } catch {
    return null;
  }
}

/** The program in page storage. */
export function readStoredProgram(storage: Storage | undefined, options: RestoreOptions): Show | null {
  return parseStoredProgram(readStoredText(storage), options);
}
