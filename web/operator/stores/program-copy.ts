/**
 * The host keeps its own copy of the program on disk, taken from each program sync the console
 * sends the stage, and answers every one with this event: `{ error: null }` when the copy got
 * there, or the failure's text.
 */
export const PROGRAM_COPY_EVENT = 'program-copy';

/** The failure's text, null for a copy that got there, undefined for anything else. */
export function readProgramCopyError(payload: unknown): string | null | undefined {
  if (typeof payload !== 'object' || payload === null) return undefined;
  const { error } = payload as Record<string, unknown>;
  return error === null || typeof error === 'string' ? error : undefined;
}
